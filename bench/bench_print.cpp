// Printing a text file to a file port: twindel through dospc --headless
// against `cat` of the same file, in the same run; and the BIOS printer
// service alone, called in this process.
//
//   bench_print [MiB]     (default: 64 MiB)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/devices/lpt_sink.h"
#include "platform/machine/machine.h"

extern char** environ;

namespace {

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "bench_print: %s\n", why.c_str());
  std::exit(1);
}

std::string bin_dir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Text lines of 70 characters with CR LF, so that the page breaks run too.
// Returns the length the printer output must have.
size_t write_source(const std::string& path, size_t bytes) {
  std::string line;
  for (int i = 0; i < 70; ++i) line += char('A' + (i * 7) % 58);
  line += "\r\n";
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += line;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) die("cannot write " + path);
  for (size_t done = 0; done < bytes;) {
    size_t n = std::min(chunk.size(), bytes - done);
    if (::write(fd, chunk.data(), n) != (ssize_t)n) die("cannot write " + path);
    done += n;
  }
  ::close(fd);
  // Margin, the file, ten line feeds after the byte that follows every
  // 56th line feed, bell and form feed.
  size_t lines = 0, breaks = 0;
  for (size_t i = 0; i < bytes; ++i) {
    if (lines >= 56) {
      ++breaks;
      lines = 0;
    }
    if (chunk[i % chunk.size()] == '\n') ++lines;
  }
  return 5 + bytes + 10 * breaks + 2;
}

int run(const std::vector<std::string>& words, const char* out_path = nullptr) {
  std::vector<char*> argv;
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out_path) posix_spawn_file_actions_addopen(&fa, 1, out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) die("cannot start " + words[0]);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

off_t size_of(const std::string& path) {
  struct stat sb {};
  return ::stat(path.c_str(), &sb) == 0 ? sb.st_size : -1;
}

// The service alone: every byte of the file through bios_printer to LPT2.
double service_only(const std::string& dir, size_t bytes, size_t want) {
  std::string err;
  if (!pc::machine_open(dir, {}, true, err)) die(err);
  double t0 = now_s();
  for (size_t i = 0; i < want; ++i) bios_printer(BIOS_PRN_SEND, 1, 'A' + int(i % 58));
  pc::printer_ports_close();
  double t = now_s() - t0;
  pc::machine_detach();
  if (size_of(dir + "/lpt2.prn") != off_t(want)) die("LPT2 did not get every byte");
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  size_t bytes = mib << 20;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/benchprint-XXXXXX";
  if (!mkdtemp(dir.data())) die("mkdtemp failed");
  std::string err;
  if (!pc::machine_create(dir, err)) die(err);
  std::string source = dir + "/drives/c/BIG.TXT";
  size_t want = write_source(source, bytes);

  double t0 = now_s();
  int status = run({bin_dir() + "/dospc", "--headless", "--machine", dir, "--keys",
                    "{wait}1{wait}{Enter}{wait}e{wait}{Enter}", bin_dir() + "/twindel", "BIG.TXT"});
  double t_print = now_s() - t0;
  if (status != 0) die("dospc twindel ended with " + std::to_string(status));
  if (size_of(dir + "/lpt1.prn") != off_t(want)) die("lpt1.prn is not the printed file");

  t0 = now_s();
  std::string cat_out = dir + "/cat.out";
  if (run({"cat", source}, cat_out.c_str()) != 0) die("cat failed");
  double t_cat = now_s() - t0;

  double t_service = service_only(dir, bytes, want);

  double mb = double(bytes) / 1e6;
  std::printf("file                 %zu MiB, %zu bytes to the printer\n", mib, want);
  std::printf("twindel via dospc    %8.3f s  %8.1f MB/s\n", t_print, mb / t_print);
  std::printf("cat                  %8.3f s  %8.1f MB/s\n", t_cat, mb / t_cat);
  std::printf("bios_printer alone   %8.3f s  %8.1f MB/s\n", t_service, double(want) / 1e6 / t_service);
  std::printf("ratio twindel / cat  %8.4f\n", t_cat / t_print);
  std::printf("ratio service / cat  %8.4f\n", t_cat / t_service);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
