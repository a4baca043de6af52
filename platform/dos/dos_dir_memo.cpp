// The memo of resolved directories (see dos_dir_memo.h).
#include "platform/dos/dos_dir_memo.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/dos/dos_context.h"

namespace pc {
namespace {

// A walk rarely needs more than its own path and the directories beside it;
// the memo starts over when it grows beyond this, so it stays small.
constexpr size_t kMaxDirs = 64;

std::unordered_map<std::string, DosResolved>& dirs_of(int drive) { return dos_ctx().dir_memo[drive].dirs; }

void close_dir(DosResolved& d) {
  if (d.dir_fd >= 0) ::close(d.dir_fd);
  d.dir_fd = -1;
}

void clear(std::unordered_map<std::string, DosResolved>& dirs) {
  for (auto& [name, d] : dirs) close_dir(d);
  dirs.clear();
}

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
  std::string key = r.dos.substr(2);
  auto it = dirs.find(key);
  // Known as it is (the same host directory, as the resolution just saw
  // it): the descriptor stays. A directory made anew under the same name
  // gets a new one.
  if (it != dirs.end() && it->second.target == r.target && it->second.dev == r.dev && it->second.ino == r.ino &&
      it->second.dir_fd >= 0)
    return;
  // A descriptor of the directory, so that names in it are looked at
  // without walking its path again. A plain directory found in a
  // remembered one is opened by its name there (before the memo may close
  // that one below); a link, or an entry that is no longer the directory
  // it was, by the whole path.
  int fd = -1;
  if (!r.is_link && r.parent_fd >= 0)
    fd = ::openat(r.parent_fd, r.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fd = ::open(r.target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (it != dirs.end()) {
    close_dir(it->second);
    dirs.erase(it);
  }
  if (dirs.size() >= kMaxDirs) clear(dirs);
  DosResolved kept = r;
  kept.dir_fd = fd;
  kept.parent_fd = -1;  // not kept: the parent's descriptor may be closed before this one
  dirs.emplace(std::move(key), std::move(kept));
}

void dir_memo_forget(int drive, const std::string& dos_dir) {
  attr_memo_forget(dos_ctx());  // an entry below may be gone or another one
  auto& dirs = dirs_of(drive);
  for (auto it = dirs.begin(); it != dirs.end();) {
    if (it->first == dos_dir || below(it->first, dos_dir)) {
      close_dir(it->second);
      it = dirs.erase(it);
    } else {
      ++it;
    }
  }
}

void dir_memo_forget_all() {
  DosContext& ctx = dos_ctx();
  attr_memo_forget(ctx);
  for (DirMemo& m : ctx.dir_memo) clear(m.dirs);
}

void dir_memo_free(DosContext& ctx) {
  for (DirMemo& m : ctx.dir_memo) clear(m.dirs);
}

}  // namespace pc
