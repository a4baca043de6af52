// The terminal key decoder. The first byte sets where the bytes are cut
// into reads; the keys must not depend on the cuts (the decoder keeps an
// unfinished tail between reads), and after the timeout nothing is pending.
#include <vector>

#include "frontend/key_decoder.h"
#include "tests/fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t step = data[0] % 7 + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t n = size - 1;

  std::vector<uint16_t> whole, cut;
  pc::KeyDecoder a, b;
  a.feed(bytes, n, whole);
  a.timeout(whole);
  for (size_t i = 0; i < n; i += step) b.feed(bytes + i, i + step < n ? step : n - i, cut);
  b.timeout(cut);
  if (a.pending() || b.pending()) fuzz::fail("bytes pending after the timeout");
  if (whole != cut) fuzz::fail("keys depend on how the bytes were cut into reads");
  for (uint16_t k : whole)
    if (k == 0) fuzz::fail("a key word of 0");
  return 0;
}
