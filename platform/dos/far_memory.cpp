// Far memory: 256-byte blocks counted against the machine's
// memory.far_blocks. The count of blocks in use lives in the machine state,
// so a child program sees what its parent holds. DOS frees a program's
// memory when it ends: the blocks a process still holds go back when it
// detaches from the machine.
#include "platform/far_memory.h"

#include <cstddef>
#include <cstdlib>

#include "platform/machine/machine.h"

using namespace pc;

namespace {

constexpr unsigned kBlockSize = 256;
constexpr uint32_t kBlockMagic = 0x46415242;  // "FARB"

// The blocks this process holds.
struct Holdings : ServiceState {
  MachineState* st = nullptr;
  uint32_t held = 0;

  void give_back(uint32_t n) {
    st->far_blocks_used = st->far_blocks_used > n ? st->far_blocks_used - n : 0;
    held -= n;
  }
  ~Holdings() override {
    if (held) give_back(held);
  }
};

struct Block {
  uint32_t magic;
  alignas(16) unsigned char bytes[kBlockSize];
};

Holdings& holdings() {
  Process& p = proc();
  if (!p.far_memory) {
    auto h = std::make_unique<Holdings>();
    h->st = p.st;
    p.far_memory = std::move(h);
  }
  return static_cast<Holdings&>(*p.far_memory);
}

}  // namespace

void* dos_far_alloc(unsigned size) {
  if (size == 0 || size > kBlockSize) return nullptr;
  long limit = setting_long("memory.far_blocks", 2000);
  if (limit < 0 || proc().st->far_blocks_used >= (unsigned long)limit) return nullptr;
  auto* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  if (!b) return nullptr;
  b->magic = kBlockMagic;
  Holdings& h = holdings();
  h.st->far_blocks_used++;
  h.held++;
  return b->bytes;
}

void dos_far_free(void* block) {
  if (!block) return;
  auto* b = reinterpret_cast<Block*>(static_cast<unsigned char*>(block) - offsetof(Block, bytes));
  if (b->magic != kBlockMagic) return;  // a block already given back
  b->magic = 0;
  std::free(b);
  Holdings& h = holdings();
  if (h.held) h.give_back(1);
}
