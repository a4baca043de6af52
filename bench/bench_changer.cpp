// Runs the password changer's whole recording flow (current password, new
// one twice, Enter) through `dospc --headless` on fresh machines, and prints
// the wall time of each run against the machine time its waits add up to.
// With the virtual clock a run should take well under 50 ms of wall time
// for its 1.4 s of machine time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Each run gets its own temporary directory holding a made-up controller file that ends in an
// encoded password. The program is then driven by scripted keys, and only that child process is
// timed. Afterwards the trace gives the machine time and the controller file shows whether the new
// password was stored. The first failed run ends the benchmark; otherwise the sorted wall times
// give a median.
extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string bin_dir() {
  std::error_code ec;
  // With the error_code overload a failed lookup does not throw; the fallback path is relative to
  // the current directory.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("build/bin") : self.parent_path().string();
}

void write_bytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string stored(const std::string& password) {
  std::string out = password;
  // Subtracting from 159 is its own inverse, so encoding twice gives the password back: 's' (115)
  // becomes 44, and 159 - 44 is 115 again.
  for (char& c : out) c = char(159 - (unsigned char)c);
  return out;
}

// Sums the "ms" of every wait event in the trace.
long long waited_ms(const fs::path& trace) {
  std::ifstream in(trace);
  std::string line;
  long long total = 0;
  // A missing or empty trace gives 0, which main treats as a failed run.
  while (std::getline(in, line)) {
    if (line.find("\"ev\":\"wait\"") == std::string::npos) continue;
    size_t at = line.find("\"ms\":");
    // The 5 skips the key with its quotes and colon, so a line containing "ms":250 adds 250.
    if (at != std::string::npos) total += std::atoll(line.c_str() + at + 5);
  }
  return total;
}

int run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers borrow from args, which must stay unchanged until the spawn returns.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is discarded; the child's error messages still reach the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // A child killed by a signal has no exit status and counts as -1, like a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number parses as 0 and is raised to one run.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::string bin = bin_dir();
  std::string dospc = bin + "/dospc";
  std::string kivret4 = bin + "/kivret4";
  std::string body(9993, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(i % 251);

  std::printf("kivret4 recording flow, %d runs on fresh machines\n", runs);
  std::vector<double> walls;
  for (int n = 1; n <= runs; ++n) {
    // mkdtemp overwrites the X's in place, so each run needs a fresh writable array.
    char tmpl[] = "/tmp/bench_changer.XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::perror("mkdtemp");
      return 1;
    }
    fs::path dir = tmpl;
    fs::path controller = dir / "drives/c/TRELMO4/GREMP4.EXE";
    write_bytes(controller, body + stored("secret"));
    fs::path trace = dir / "trace.jsonl";

    auto t0 = std::chrono::steady_clock::now();
    int status = run_program({dospc, "--machine", dir.string(), "--headless", "--trace", trace.string(), "--keys",
                              "{wait}secret{wait}Nu-pw7{wait}Nu-pw7{wait}{Enter}", kivret4});
    auto t1 = std::chrono::steady_clock::now();
    double wall = std::chrono::duration<double, std::milli>(t1 - t0).count();
    long long machine = waited_ms(trace);
    // Comparing the whole file also catches a changed body byte or a wrong length, not just a
    // wrong record.
    bool stored_ok = read_bytes(controller) == body + stored("Nu-pw7");
    fs::remove_all(dir);

    if (status != 0 || !stored_ok || machine <= 0) {
      std::fprintf(stderr, "run %d failed: exit %d, record %s, waits %lld ms\n", n, status,
                   stored_ok ? "stored" : "NOT stored", machine);
      return 1;
    }
    walls.push_back(wall);
    std::printf("run %2d: wall %7.2f ms, machine %lld ms, wall/machine %.4f\n", n, wall, machine,
                wall / double(machine));
  }
  std::sort(walls.begin(), walls.end());
  // For an even count this is the upper middle value: with 10 runs, the sixth smallest.
  double median = walls[walls.size() / 2];
  std::printf("median wall %.2f ms (goal < 50 ms): %s\n", median, median < 50.0 ? "met" : "NOT met");
  return 0;
}
