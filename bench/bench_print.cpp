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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/devices/lpt_sink.h"
#include "platform/machine/machine.h"
#include "bench/bench_machine.h"

extern char** environ;

namespace {

using bench::now_s;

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

// The steps of the print loop, each alone for `n` rounds in this process
// on the machine in `dir`: ns per round of each.
struct Steps {
  double send, progress, esc_line, key_poll;
  double total() const { return send + progress + esc_line + key_poll; }
};

Steps loop_steps(const std::string& dir, size_t n) {
  std::string err;
  if (!pc::machine_open(dir, {}, true, err)) die(err);
  con_window(20, 10, 60, 18);
  auto ns_per = [&](auto step) {
    double t0 = now_s();
    for (size_t i = 0; i < n; ++i) step(i);
    return (now_s() - t0) * 1e9 / double(n);
  };
  Steps s{};
  s.send = ns_per([](size_t i) { bios_printer(BIOS_PRN_SEND, 1, 'A' + int(i % 58)); });
  s.progress = ns_per([](size_t i) {
    static const char* texts[] = {"41 % Complete", "42 % Complete"};
    con_goto_xy(2, 7);
    con_clear_eol();
    con_put_text(texts[(i >> 16) & 1]);
  });
  s.esc_line = ns_per([](size_t) {
    con_goto_xy(2, 8);
    con_clear_eol();
    con_put_text("Esc to Cancel");
  });
  int waiting = 0;
  s.key_poll = ns_per([&](size_t) { waiting += kbd_key_waiting(); });
  pc::printer_ports_close();
  pc::machine_detach();
  if (waiting) die("a key was waiting");
  return s;
}

// twindel printing BIG.TXT through dospc --headless; seconds.
double print_run(const std::string& dir, size_t want, bool fast) {
  if (fast) ::unsetenv("DOSPC_NO_FAST_PATHS");
  else ::setenv("DOSPC_NO_FAST_PATHS", "1", 1);
  std::filesystem::remove(dir + "/lpt1.prn");  // a job file is appended to
  double t0 = now_s();
  int status = run({bin_dir() + "/dospc", "--headless", "--machine", dir, "--keys",
                    "{wait}1{wait}{Enter}{wait}e{wait}{Enter}", bin_dir() + "/twindel", "BIG.TXT"});
  double t = now_s() - t0;
  ::unsetenv("DOSPC_NO_FAST_PATHS");
  if (status != 0) die("dospc twindel ended with " + std::to_string(status));
  if (size_of(dir + "/lpt1.prn") != off_t(want)) die("lpt1.prn is not the printed file");
  return t;
}

void print_steps(const char* title, const Steps& s) {
  double t = s.total();
  std::printf("%s  %6.1f ns a byte: send %4.1f (%2.0f %%), progress line %4.1f (%2.0f %%), "
              "Esc line %4.1f (%2.0f %%), key poll %4.1f (%2.0f %%)\n",
              title, t, s.send, 100 * s.send / t, s.progress, 100 * s.progress / t, s.esc_line,
              100 * s.esc_line / t, s.key_poll, 100 * s.key_poll / t);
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

  // Paired runs, the plain steps (fast paths off) beside each: medians of three.
  std::vector<double> fast, plain;
  for (int i = 0; i < 3; ++i) {
    fast.push_back(print_run(dir, want, true));
    plain.push_back(print_run(dir, want, false));
  }
  std::sort(fast.begin(), fast.end());
  std::sort(plain.begin(), plain.end());
  double t_print = fast[1], t_plain = plain[1];

  double t0;
  t0 = now_s();
  std::string cat_out = dir + "/cat.out";
  if (run({"cat", source}, cat_out.c_str()) != 0) die("cat failed");
  double t_cat = now_s() - t0;

  double t_service = service_only(dir, bytes, want);
  const size_t rounds = 4u << 20;
  Steps steps_fast = loop_steps(dir, rounds);
  ::setenv("DOSPC_NO_FAST_PATHS", "1", 1);
  Steps steps_plain = loop_steps(dir, rounds);
  ::unsetenv("DOSPC_NO_FAST_PATHS");

  double mb = double(bytes) / 1e6;
  std::printf("file                 %zu MiB, %zu bytes to the printer\n", mib, want);
  std::printf("twindel via dospc    %8.3f s  %8.1f MB/s  (median of 3)\n", t_print, mb / t_print);
  std::printf("  fast paths off     %8.3f s  %8.1f MB/s  (DOSPC_NO_FAST_PATHS=1)\n", t_plain, mb / t_plain);
  std::printf("cat                  %8.3f s  %8.1f MB/s\n", t_cat, mb / t_cat);
  std::printf("bios_printer alone   %8.3f s  %8.1f MB/s\n", t_service, double(want) / 1e6 / t_service);
  std::printf("ratio twindel / cat  %8.4f\n", t_cat / t_print);
  std::printf("ratio service / cat  %8.4f\n", t_cat / t_service);
  std::printf("ratio fast / off     %8.2f\n", t_plain / t_print);
  std::printf("the loop's steps alone, %zu rounds each in this process:\n", rounds);
  print_steps("  fast paths  ", steps_fast);
  print_steps("  off         ", steps_plain);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
