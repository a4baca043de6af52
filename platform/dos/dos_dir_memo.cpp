// The memo of resolved directories (see dos_dir_memo.h).
#include "platform/dos/dos_dir_memo.h"

#include "platform/dos/dos_context.h"

namespace pc {
namespace {

// A walk rarely needs more than its own path and the directories beside it;
// the memo starts over when it grows beyond this, so it stays small.
constexpr size_t kMaxDirs = 256;

std::unordered_map<std::string, DosResolved>& dirs_of(int drive) { return dos_ctx().dir_memo[drive].dirs; }

bool below(const std::string& dir, const std::string& top) {
  if (top == "\\") return true;
  return dir.size() > top.size() && dir.compare(0, top.size(), top) == 0 && dir[top.size()] == '\\';
}

}  // namespace

const DosResolved* dir_memo_find(int drive, const std::string& dos_dir) {
  auto& dirs = dirs_of(drive);
  auto it = dirs.find(dos_dir);
  return it == dirs.end() ? nullptr : &it->second;
}

void dir_memo_keep(const DosResolved& r) {
  if (!r.exists || !r.is_dir || r.target.empty()) return;
  auto& dirs = dirs_of(r.drive);
  if (dirs.size() >= kMaxDirs) dirs.clear();
  dirs.insert_or_assign(r.dos.substr(2), r);
}

void dir_memo_forget(int drive, const std::string& dos_dir) {
  auto& dirs = dirs_of(drive);
  for (auto it = dirs.begin(); it != dirs.end();) {
    if (it->first == dos_dir || below(it->first, dos_dir)) it = dirs.erase(it);
    else ++it;
  }
}

void dir_memo_forget_all() {
  for (DirMemo& m : dos_ctx().dir_memo) m.dirs.clear();
}

}  // namespace pc
