// The sweeps' runner: one run of a flow per fault, each on a fresh machine,
// spread over a pool of threads; the violations every run's checks found
// are gathered, printed and counted.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/dospc_run.h"

namespace sweep {

// One fault of a sweep: the host file operation at which it strikes
// (numbered over the whole run, every kind counted, or over the operations
// of one kind), whether it is there once or from then on, the DOS error it
// reports, or a kill instead.
struct Fault {
  long long at = 0;    // 0: no fault (the clean run)
  bool persistent = false;
  int error = 5;
  bool kill = false;
  std::string kind = "any";  // a faults.op kind: "write" from the N-th write on is a disk that fills
};

std::string describe(const Fault& f);
// The faults.* settings of `f` for every following run of `m`.
void apply(testpc::Machine& m, const Fault& f);

// For each error: a fault at every operation N that the clean run on
// `clean` made (every `stride`-th one), once, and from then on; and, per
// kind of operation, every operation of that kind failing from its N-th on
// (a full disk fails the writes only, and the delete and rename still work).
std::vector<Fault> fault_list(const testpc::Machine& clean, const std::vector<int>& errors);
// Kills at operations 1..`operations` (every `stride`-th one).
std::vector<Fault> kill_list(long long operations);

// How many operations apart the swept ones are: 1 (every one) unless the
// build or the environment (TRELMO_SWEEP_STRIDE) says otherwise.
int stride();

// The run of one fault: its violations, each a short sentence.
using OneRun = std::function<std::vector<std::string>(const Fault&)>;

struct Result {
  long long runs = 0;
  std::vector<std::string> violations;  // "describe(fault): sentence"
  double seconds = 0;
};

// Runs `one` for every fault on a pool of threads (TRELMO_SWEEP_JOBS, else
// the host's cores, at most 8) and prints the figures under `name`.
Result run(const std::string& name, const std::vector<Fault>& faults, const OneRun& one);

// ---- What runs and checks share ---------------------------------------------

// A run's ending that no flow has: hung, stalled on a key that never came,
// killed by a signal, a sanitizer report, a launch error. "" when none.
std::string abnormal_ending(const testpc::Run& run);
// True when a key-wait screen of the run, or its final screen, shows `text`.
bool shows(const testpc::Run& run, const std::string& text);
// The bytes of a DOS file found without case; `present` says whether it is there.
std::string file_nocase(const testpc::Machine& m, const std::string& dos_path, bool* present);

}  // namespace sweep
