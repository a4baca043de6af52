// Sound files and the tones in them.
#include "tests/support/sound_file.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace testpc {
namespace {

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t((unsigned char)b[at]) | uint32_t((unsigned char)b[at + 1]) << 8 |
         uint32_t((unsigned char)b[at + 2]) << 16 | uint32_t((unsigned char)b[at + 3]) << 24;
}
uint16_t le16(const std::string& b, size_t at) {
  return uint16_t((unsigned char)b[at] | (unsigned char)b[at + 1] << 8);
}

bool positive(int16_t v) { return v > 0; }

}  // namespace

bool read_wav(const std::string& path, std::vector<int16_t>& samples, std::string& err) {
  std::string b = read_host_file(path);
  samples.clear();
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
      b.compare(36, 4, "data") != 0) {
    err = path + ": not a plain WAV file (" + std::to_string(b.size()) + " bytes)";
    return false;
  }
  if (le32(b, 16) != 16 || le16(b, 20) != 1 || le16(b, 22) != 1 || le32(b, 24) != uint32_t(kSoundRate) ||
      le32(b, 28) != uint32_t(kSoundRate) * 2 || le16(b, 32) != 2 || le16(b, 34) != 16) {
    err = path + ": not mono 16-bit PCM at 48000 Hz";
    return false;
  }
  uint32_t data = le32(b, 40);
  if (le32(b, 4) != 36 + data || b.size() != 44 + size_t(data) || data % 2) {
    err = path + ": the sizes in the header (" + std::to_string(data) + " bytes of data) do not fit the file of " +
          std::to_string(b.size()) + " bytes";
    return false;
  }
  samples.resize(data / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(le16(b, 44 + 2 * i));
  return true;
}

std::vector<int16_t> read_raw_s16(const std::string& path) {
  std::string b = read_host_file(path);
  std::vector<int16_t> s(b.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

std::vector<SaidTone> said_tones(const Run& run) {
  std::vector<SaidTone> out;
  unsigned hz = 0;
  long long since = 0;
  auto close = [&](long long t) {
    if (hz && t > since) out.push_back({since, t, hz});
    hz = 0;
  };
  for (const Event& e : run.events) {
    if (e.ev == "tone" && unsigned(e.num("hz")) != hz) {
      close(e.t);
      hz = unsigned(e.num("hz"));
      since = e.t;
    } else if (e.ev == "silence") {
      close(e.t);
    }
  }
  if (hz && !run.events.empty()) close(run.events.back().t);
  return out;
}

std::vector<long long> half_periods(const std::vector<int16_t>& s, long long start, long long length) {
  std::vector<long long> runs;
  long long end = start + length;
  for (long long i = start; i < end;) {
    long long k = i;
    while (k < end && positive(s[size_t(k)]) == positive(s[size_t(i)])) ++k;
    runs.push_back(k - i);
    i = k;
  }
  return runs;
}

int sign_changes(const std::vector<int16_t>& s, long long start, long long length) {
  auto runs = half_periods(s, start, length);
  return runs.empty() ? 0 : int(runs.size()) - 1;
}

double frequency_in(const std::vector<int16_t>& s, long long start, long long length) {
  auto runs = half_periods(s, start, length);
  if (runs.size() > 1) runs.pop_back();
  // A window that starts inside the wave starts inside a half period.
  if (start > 0 && s[size_t(start - 1)] != 0 && !runs.empty()) runs.erase(runs.begin());
  double sum = 0;
  for (long long r : runs) sum += double(r);
  return runs.empty() || sum == 0 ? 0 : kSoundRate / (2 * sum / double(runs.size()));
}

std::vector<HeardTone> heard_tones(const std::vector<int16_t>& s) {
  std::vector<HeardTone> out;
  const long long n = (long long)s.size();
  for (long long i = 0; i < n;) {
    if (s[size_t(i)] == 0) {
      ++i;
      continue;
    }
    long long end = i;
    while (end < n && s[size_t(end)] != 0) ++end;
    // A half period that differs from the one before by more than a tenth
    // (and a sample) starts a new pitch, except the last one, which the
    // silence cut off. A pitch of one half period is the run a change fell
    // into: it goes with the pitch after it.
    std::vector<long long> runs = half_periods(s, i, end - i);
    std::vector<size_t> firsts = {0};
    for (size_t k = 1; k + 1 < runs.size(); ++k) {
      long long d = runs[k] > runs[k - 1] ? runs[k] - runs[k - 1] : runs[k - 1] - runs[k];
      if (d <= 1 + runs[k - 1] / 10) continue;
      if (firsts.size() > 1 && firsts.back() + 1 == k) continue;  // the lone run joins this pitch
      firsts.push_back(k);
    }
    long long at = i;
    size_t g = 0;
    std::vector<long long> starts;
    for (size_t k = 0; k < runs.size(); at += runs[k], ++k)
      if (g < firsts.size() && firsts[g] == k) {
        starts.push_back(at);
        ++g;
      }
    for (g = 0; g < firsts.size(); ++g) {
      long long from = starts[g], to = g + 1 < firsts.size() ? starts[g + 1] : end;
      // The frequency from the whole half periods: not the first of a pitch
      // that followed another (the change fell into it, or just before),
      // not the last of the stretch (the silence cut it off).
      size_t first = firsts[g] + (g > 0 ? 1 : 0);
      size_t last = g + 1 < firsts.size() ? firsts[g + 1] : runs.size();
      if (g + 1 == firsts.size() && last - first > 1) --last;
      double sum = 0;
      for (size_t k = first; k < last; ++k) sum += double(runs[k]);
      double hz = last > first && sum > 0 ? kSoundRate / (2 * sum / double(last - first)) : 0;
      out.push_back({from, to - from, hz});
    }
    i = end;
  }
  return out;
}

}  // namespace testpc
