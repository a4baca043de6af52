// The directory cleaner against `rm -rf` on two copies of the same tree, in
// the same run: one copy on drive C: of a fresh machine for `sovlan \OLD`,
// one beside it on the host for `rm -rf`.
//
//   bench_cleaner [files directories]
//
// Without arguments: 20 000 files in 2 000 directories and 200 000 files in
// 20 000, each on tmpfs (/dev/shm) and on the file system of $TMPDIR (or
// /tmp). The directories are two levels deep (top directories of 49
// subdirectories each); every directory holds the same share of the files.
// A further run of each counts the system calls per file (perf stat or
// strace -c, whichever is there); the goal is at most 7 for the cleaner.
// A third copy is emptied by a C loop that makes only the host calls the
// cleaner's steps cannot do without, relative to open directories: the
// floor of any faithful cleaner on that file system. The three run twice on
// fresh trees, the second time in the opposite order, and the times of both
// rounds are added.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/guard_word.h"
#include "platform/dos/host_xattr.h"
#include "platform/machine/machine.h"
#include "bench/bench_machine.h"

extern char** environ;

namespace {

using bench::now_s;

namespace fs = std::filesystem;

// Runs argv, returns its exit status (-1 when it could not start).
int run(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool write_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  static const char bytes[100] = {'x'};
  bool ok = ::write(fd, bytes, sizeof bytes) == (ssize_t)sizeof bytes;
  return ::close(fd) == 0 && ok;
}

// `dirs` directories below `root` (which counts as none of them), `files`
// files spread over them.
bool make_tree(const std::string& root, int files, int dirs) {
  std::vector<std::string> all;
  if (::mkdir(root.c_str(), 0755) != 0) return false;
  char name[32];
  for (int top = 0; (int)all.size() < dirs; top++) {
    std::snprintf(name, sizeof name, "/T%03d", top);
    std::string t = root + name;
    if (::mkdir(t.c_str(), 0755) != 0) return false;
    all.push_back(t);
    for (int sub = 0; sub < 49 && (int)all.size() < dirs; sub++) {
      std::snprintf(name, sizeof name, "/S%02d", sub);
      std::string s = t + name;
      if (::mkdir(s.c_str(), 0755) != 0) return false;
      all.push_back(s);
    }
  }
  for (int f = 0; f < files; f++) {
    std::snprintf(name, sizeof name, "/F%05d.TXT", f);
    if (!write_file(all[f % all.size()] + name)) return false;
  }
  return true;
}

// Empties the directory open as `dir` (host path `path`) and removes it
// from `parent`, with the calls the cleaner's steps need for each entry:
// find-next's status and DOS attributes (a hidden or system file is not
// found), the attribute store before the delete (a crash between the two
// must leave it stored), the delete; a directory is opened, emptied and
// removed. What reading the directory costs is the same as for rm -rf.
bool remove_at_floor(int parent, int dir, const std::string& path, const std::string& name) {
  DIR* d = ::fdopendir(dir);
  if (!d) return false;
  bool ok = true;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  for (const std::string& n : names) {
    std::string entry = path + "/" + n;
    struct stat sb;
    char attrs[16];
    if (::fstatat(dir, n.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0) ok = false;
    pc::host_getxattr(pc::HostEntry{dir, n, entry}, "user.dos.attrib", attrs, sizeof attrs);
    if (S_ISDIR(sb.st_mode)) {
      int sub = ::openat(dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      ok = sub >= 0 && remove_at_floor(dir, sub, entry, n) && ok;
    } else {
      ok = pc::host_setxattr(pc::HostEntry{dir, n, entry}, "user.dos.attrib", "0x00", 4) == 0 && ok;
      ok = ::unlinkat(dir, n.c_str(), 0) == 0 && ok;
    }
  }
  ::closedir(d);
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

// Seconds for the floor loop to remove the tree at `root`; -1 when it
// failed. It runs attached to the machine in `machine_dir`, as the host
// calls of the DOS layer do.
double floor_run(const std::string& machine_dir, const std::string& root) {
  std::string err;
  if (!pc::machine_open(machine_dir, {}, true, err)) {
    std::fprintf(stderr, "bench_cleaner: %s\n", err.c_str());
    return -1;
  }
  fs::path p(root);
  int parent = ::open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  double t0 = now_s();
  bool ok = parent >= 0 && dir >= 0 && remove_at_floor(parent, dir, root, p.filename().string());
  double t = now_s() - t0;
  if (parent >= 0) ::close(parent);
  pc::machine_detach();
  return ok ? t : -1;
}

// System calls of `words` (its children included) per file: counted by the
// kernel's tracepoint through perf stat when perf may, else by strace -c
// (which leaves out calls newer than itself, such as getxattrat). `how`
// names the counter; -1 when neither is there.
double calls_per_file(const std::string& dir, const std::vector<std::string>& words, int files, const char*& how) {
  std::string out = dir + "/calls.txt";
  const struct {
    const char* name;
    std::vector<std::string> prefix;
    const char* marker;
  } counters[] = {
      {"perf", {"/usr/bin/perf", "stat", "-x,", "-e", "raw_syscalls:sys_enter", "-o", out, "--"}, "raw_syscalls"},
      {"strace", {"/usr/bin/strace", "-f", "-c", "-o", out}, " total"},
  };
  for (const auto& c : counters) {
    if (::access(c.prefix[0].c_str(), X_OK) != 0) continue;
    std::vector<std::string> counted = c.prefix;
    counted.insert(counted.end(), words.begin(), words.end());
    ::unlink(out.c_str());
    if (run(counted) < 0) continue;
    FILE* f = std::fopen(out.c_str(), "r");
    if (!f) continue;
    char line[256];
    long total = -1;
    while (std::fgets(line, sizeof line, f)) {
      if (!std::strstr(line, c.marker)) continue;
      double pct, secs;
      long usecs, calls;
      if (c.marker[0] == 'r' && std::isdigit((unsigned char)line[0])) total = std::atol(line);
      else if (std::sscanf(line, "%lf %lf %ld %ld", &pct, &secs, &usecs, &calls) == 4) total = calls;
    }
    std::fclose(f);
    if (total < 0) return -1;  // the tree is gone: no second try
    how = c.name;
    return double(total) / files;
  }
  return -1;
}

// One measurement: the cleaner on drive C: of a fresh machine in `base`
// against rm -rf of the same tree beside it and the floor loop (the times of
// two rounds added); then the system calls of both.
bool measure(const std::string& bin, const std::string& base, const char* fs_name, int files, int dirs) {
  std::string dir = base + "/benchpc-XXXXXX";
  if (!mkdtemp(dir.data())) return false;
  std::string err;
  if (!pc::machine_create(dir, err)) {
    std::fprintf(stderr, "bench_cleaner: %s\n", err.c_str());
    return false;
  }
  std::string dos_tree = dir + "/drives/c/OLD", host_tree = dir + "/copy", floor_tree = dir + "/floor";
  std::vector<std::string> cleaner = {bin + "/dospc", "--headless", "--machine", dir, "--", bin + "/sovlan", "\\OLD",
                                      guard_word};
  std::vector<std::string> rm = {"/bin/rm", "-rf", host_tree};
  auto trees = [&] {
    if (make_tree(dos_tree, files, dirs) && make_tree(host_tree, files, dirs) && make_tree(floor_tree, files, dirs))
      return true;
    std::fprintf(stderr, "bench_cleaner: cannot make the trees in %s\n", dir.c_str());
    return false;
  };
  // Two rounds on fresh trees, the second in the opposite order: on a disk
  // the first removal after the trees were made is the slowest (by up to a
  // fifth on ext4), whichever tool it is.
  double t_cleaner = 0, t_rm = 0, t_floor = 0;
  bool ok = true;
  for (int round = 0; round < 2 && ok; round++) {
    if (!trees()) return false;
    ::sync();
    for (int step = 0; step < 3; step++) {
      int which = round == 0 ? step : 2 - step;  // cleaner, rm, floor; then floor, rm, cleaner
      double t0 = now_s();
      if (which == 0) {
        ok = run(cleaner) == 0 && ok;
        t_cleaner += now_s() - t0;
      } else if (which == 1) {
        ok = run(rm) == 0 && ok;
        t_rm += now_s() - t0;
      } else {
        double t = floor_run(dir, floor_tree);
        ok = t >= 0 && ok;
        t_floor += t;
      }
    }
    ok = ok && !fs::exists(dos_tree) && !fs::exists(host_tree) && !fs::exists(floor_tree);
  }

  double calls_cleaner = -1, calls_rm = -1;
  const char* how = "no counter";
  if (ok && trees()) {
    calls_cleaner = calls_per_file(dir, cleaner, files, how);
    calls_rm = calls_per_file(dir, rm, files, how);
    ok = floor_run(dir, floor_tree) >= 0 && !fs::exists(dos_tree) && !fs::exists(host_tree);
  }
  std::printf("%-6s %6d files in %5d directories: sovlan %.3f s, rm -rf %.3f s, ratio %.2f (goal %s); "
              "floor %.3f s, ratio %.2f; system calls per file %.1f against %.1f (goal 7, %s)%s\n",
              fs_name, files, dirs, t_cleaner, t_rm, t_rm > 0 ? t_cleaner / t_rm : 0.0,
              std::strcmp(fs_name, "tmpfs") == 0 ? "1.5" : "1.1", t_floor, t_rm > 0 ? t_floor / t_rm : 0.0,
              calls_cleaner, calls_rm, how, ok ? "" : "  FAILED");
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<int, int>> sizes = {{20000, 2000}, {200000, 20000}};
  if (argc > 1) {
    int files = std::atoi(argv[1]), dirs = argc > 2 ? std::atoi(argv[2]) : 0;
    if (files < 0 || dirs < 1) {
      std::fprintf(stderr, "usage: bench_cleaner [files directories]\n");
      return 2;
    }
    sizes = {{files, dirs}};
  }
  std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  const char* tmp = std::getenv("TMPDIR");
  std::string disk = tmp && *tmp ? tmp : "/tmp";
  bool ok = true;
  for (auto [files, dirs] : sizes) {
    if (fs::is_directory("/dev/shm")) ok = measure(bin, "/dev/shm", "tmpfs", files, dirs) && ok;
    ok = measure(bin, disk, disk.c_str(), files, dirs) && ok;
  }
  return ok ? 0 : 1;
}
