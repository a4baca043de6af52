// The sweeps' runner and the checks every flow shares.
#include "tests/sweep/sweep.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/machine/machine.h"
#include "tests/e2e/installer_fixture.h"

#ifndef TRELMO_SWEEP_STRIDE
// Turns the operation counts of a clean run into lists of faults, runs a callback for each fault
// on a pool of threads, and gives those callbacks shared checks on a finished run. fault_list and
// kill_list choose the faults, apply writes one into a machine's settings, and run gathers what
// the callbacks return under one lock. describe labels each violation with its fault.
#define TRELMO_SWEEP_STRIDE 1
#endif

namespace sweep {

std::string describe(const Fault& f) {
  if (f.at == 0) return "clean run";
  if (f.kill) return "kill at operation " + std::to_string(f.at);
  return std::string(f.persistent ? "persistent" : "transient") + " error " + std::to_string(f.error) + " at " +
         (f.kind == "any" ? "operation" : f.kind) + " " + std::to_string(f.at);
}

void apply(testpc::Machine& m, const Fault& f) {
  // Returns without clearing anything, so fault settings already made on the machine stay.
  if (f.at == 0) return;
  m.set("faults.op=" + f.kind);
  m.set("faults.at=" + std::to_string(f.at));
  // A count of 0 stands for a fault that lasts from its operation on, 1 for a single strike.
  m.set(std::string("faults.count=") + (f.persistent ? "0" : "1"));
  m.set("faults.error=" + std::to_string(f.error));
  if (f.kill) m.set("faults.action=kill");
}

int stride() {
  const char* env = std::getenv("TRELMO_SWEEP_STRIDE");
  int k = env && *env ? std::atoi(env) : TRELMO_SWEEP_STRIDE;
  // The loops below step by this value, so it must be at least 1 or they would not end. Text that
  // is no number gives 0 from atoi and so becomes 1.
  return k < 1 ? 1 : k;
}

std::vector<Fault> fault_list(const testpc::Machine& clean, const std::vector<int>& errors) {
  std::vector<Fault> out;
  for (int error : errors) {
    // With 5 operations and a stride of 2, n is 1, 3 and 5, which makes six faults per error.
    for (long long n = 1; n <= clean.file_operations(); n += stride())
      for (bool persistent : {false, true}) out.push_back(Fault{n, persistent, error, false, "any"});
    for (int kind = 0; kind < pc::FAULT_KIND_COUNT; ++kind) {
      const std::string name = pc::fault_kind_name(kind);
      // n counts within one kind here, so 2 with "write" means the second write, wherever it falls
      // in the run.
      for (long long n = 1; n <= clean.file_operations(name); n += stride())
        out.push_back(Fault{n, true, error, false, name});
    }
  }
  return out;
}

std::vector<Fault> kill_list(long long operations) {
  std::vector<Fault> out;
  for (long long n = 1; n <= operations; n += stride()) out.push_back(Fault{n, false, 5, true});
  return out;
}

namespace {

unsigned pool_size() {
  const char* env = std::getenv("TRELMO_SWEEP_JOBS");
  // hardware_concurrency may return 0 when the count is unknown; the next line raises that to one
  // thread.
  unsigned n = env && *env ? (unsigned)std::atoi(env) : std::min(8u, std::thread::hardware_concurrency());
  return n < 1 ? 1 : n;
}

}  // namespace

Result run(const std::string& name, const std::vector<Fault>& faults, const OneRun& one) {
  Result result;
  std::mutex lock;
  std::atomic<size_t> next{0};
  auto start = std::chrono::steady_clock::now();
  auto worker = [&] {
    // The atomic increment hands each index to one worker only. The callback runs outside the
    // lock, so it must tolerate running beside itself on other threads.
    for (size_t i; (i = next++) < faults.size();) {
      std::vector<std::string> found = one(faults[i]);
      std::lock_guard<std::mutex> hold(lock);
      ++result.runs;
      for (const auto& v : found) result.violations.push_back(describe(faults[i]) + ": " + v);
    }
  };
  std::vector<std::thread> pool;
  unsigned jobs = std::min<size_t>(pool_size(), std::max<size_t>(faults.size(), 1));
  for (unsigned k = 0; k < jobs; ++k) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Threads finish in varying order; sorting makes the printout repeatable. The order is textual,
  // so operation 10 comes before operation 2.
  std::sort(result.violations.begin(), result.violations.end());
  for (const auto& v : result.violations) std::printf("%s: %s\n", name.c_str(), v.c_str());
  std::printf("%s: %lld runs, %zu violations, %.1f s (%u threads, every %d. operation)\n", name.c_str(),
              result.runs, result.violations.size(), result.seconds, jobs, stride());
  std::fflush(stdout);
  return result;
}

std::string abnormal_ending(const testpc::Run& run) {
  if (run.hung) return "hung (killed by the hang guard)";
  switch (run.status) {
    case pc::EXIT_STALLED: return "stalled: waited for a key that never came";
    case pc::EXIT_LAUNCH_ERROR: return "launch error: " + run.launcher_stderr;
    case 98: return "UndefinedBehaviorSanitizer report: " + run.launcher_stderr;
    case 99: return "AddressSanitizer report: " + run.launcher_stderr;
  }
  // Statuses 129 to 192 stand for signals 1 to 64, so 137 is signal 9. Other positive statuses not
  // listed above count as normal endings.
  if (run.status > 128 && run.status < 128 + 65)
    return "killed by signal " + std::to_string(run.status - 128) + " (" + strsignal(run.status - 128) + ")";
  if (run.status < 0) return "ended abnormally";
  return "";
}

bool shows(const testpc::Run& run, const std::string& text) {
  std::vector<testpc::Screen> screens = run.key_wait_screens();
  screens.push_back(run.screen);
  for (const auto& s : screens)
    for (int r = 1; r <= 25; ++r)
      if (s.row(r).find(text) != std::string::npos) return true;
  return false;
}

std::string file_nocase(const testpc::Machine& m, const std::string& dos_path, bool* present) {
  // An empty file and a missing one both return "", so callers need the flag to tell them apart.
  std::string host = installer_test::host_path_nocase(m, dos_path);
  *present = !host.empty();
  return host.empty() ? "" : testpc::read_host_file(host);
}

}  // namespace sweep
