// Start-up: a DOS program's whole headless run through dospc against dospc
// starting /bin/true (the launcher's own share), paired in the same run.
// The program is the cleaner without arguments: it starts, says that the
// argument is missing and ends with 1.
//
//   bench_start [runs]     (default: 300 runs of each, medians count)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_machine.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 300;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: bench_start [runs]\n");
    return 2;
  }
  std::error_code ec;
  std::string bin = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
  std::string dir;
  if (!bench::fresh_machine("bench_start", dir, false)) return 1;
  std::vector<std::string> program = {bin + "/dospc", "--headless", "--machine", dir, "--", bin + "/sovlan"};
  std::vector<std::string> launcher = {bin + "/dospc", "--headless", "--machine", dir, "--", "/bin/true"};
  std::vector<double> t_program, t_launcher, t_true;
  for (int i = 0; i < runs; i++) {  // interleaved, so that both see the same machine load
    t_program.push_back(bench::timed_command("bench_start", program, 1));
    t_launcher.push_back(bench::timed_command("bench_start", launcher, 0));
    t_true.push_back(bench::timed_command("bench_start", {"/bin/true"}, 0));
  }
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  double p = median(t_program), l = median(t_launcher), t = median(t_true);
  std::printf("runs                       %d each, medians\n", runs);
  std::printf("dospc -> sovlan            %.2f ms\n", p * 1e3);
  std::printf("dospc -> /bin/true         %.2f ms (the reference)\n", l * 1e3);
  std::printf("/bin/true alone            %.2f ms (the floor)\n", t * 1e3);
  std::printf("ratio to dospc /bin/true   %.2f (goal <= 1.25)\n", p / l);
  fs::remove_all(dir, ec);
  return 0;
}
