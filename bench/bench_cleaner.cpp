// The directory cleaner against `rm -rf` on two copies of the same tree, in
// the same run: one copy on drive C: of a fresh machine for `sovlan \OLD`,
// one beside it on the host for `rm -rf`.
//
//   bench_cleaner [files] [directories]     (defaults: 20000 files, 2000 directories)
//
// The directories are two levels deep (top directories of 49 subdirectories
// each); every directory holds the same share of the files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/guard_word.h"
#include "platform/machine/machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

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

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  int dirs = argc > 2 ? std::atoi(argv[2]) : 2000;
  if (files < 0 || dirs < 1) {
    std::fprintf(stderr, "usage: bench_cleaner [files] [directories]\n");
    return 2;
  }
  std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/benchpc-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  std::string err;
  if (!pc::machine_create(dir, err)) {
    std::fprintf(stderr, "bench_cleaner: %s\n", err.c_str());
    return 1;
  }
  std::string dos_tree = dir + "/drives/c/OLD", host_tree = dir + "/copy";
  if (!make_tree(dos_tree, files, dirs) || !make_tree(host_tree, files, dirs)) {
    std::fprintf(stderr, "bench_cleaner: cannot make the trees in %s\n", dir.c_str());
    return 1;
  }
  ::sync();

  double t0 = now_s();
  int code = run({bin + "/dospc", "--headless", "--machine", dir, "--", bin + "/sovlan", "\\OLD", guard_word});
  double t_cleaner = now_s() - t0;
  t0 = now_s();
  int rm = run({"/bin/rm", "-rf", host_tree});
  double t_rm = now_s() - t0;

  bool ok = code == 0 && rm == 0 && !fs::exists(dos_tree) && !fs::exists(host_tree);
  std::printf("%d files in %d directories: sovlan %.3f s (exit %d), rm -rf %.3f s, ratio %.2f (goal 1.5 or less)\n",
              files, dirs, t_cleaner, code, t_rm, t_rm > 0 ? t_cleaner / t_rm : 0.0);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
