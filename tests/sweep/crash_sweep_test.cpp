// The crash sweep: the installer and the remover killed (SIGKILL, as by a
// crash or a power cut) just before each host file operation of their run,
// their CONFIG.SYS rewrite included, each on a fresh machine. What the kill
// leaves must be recoverable by the rule users are given (CONFIG.SYS is the
// old or the new file; when it is missing, CONFIG.$$$ is the old file
// whole), and running the program again must never make it worse: it
// finishes the job, or it leaves the backup alone and says so.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/machine/machine.h"
#include "tests/sweep/flows.h"
#include "tests/sweep/sweep.h"

namespace sweep {
namespace {

using testpc::Machine;

constexpr int kHangGuardMs = 60000;

struct CrashFlow {
  const char* name;
  void (*setup)(Machine&);
  testpc::Run (*run)(Machine&);
  const std::string& old_config;
  const std::string& new_config;
  int completed_status;  // the rerun's status when it finishes the job
};

std::vector<std::string> kill_and_rerun(const CrashFlow& flow, const Fault& f) {
  std::vector<std::string> v;
  Machine m;
  m.hang_guard(kHangGuardMs);
  flow.setup(m);
  apply(m, f);
  testpc::Run killed = flow.run(m);
  if (killed.of("crash").empty()) v.push_back("the kill was never reached (status " + std::to_string(killed.status) + ")");
  StartUpFiles before = start_up_files(m);
  std::string why = unrecoverable(before, flow.old_config, flow.new_config);
  if (!why.empty()) v.push_back("after the kill: " + why);

  m.set("faults.op=none");
  testpc::Run rerun = flow.run(m);
  std::string abnormal = abnormal_ending(rerun);
  if (!abnormal.empty()) v.push_back("the rerun " + abnormal);
  StartUpFiles after = start_up_files(m);
  why = unrecoverable(after, flow.old_config, flow.new_config);
  if (!why.empty()) v.push_back("after the rerun: " + why);
  if (before.config) {
    if (rerun.status != flow.completed_status || after.config_bytes != flow.new_config)
      v.push_back("the rerun did not finish the job (status " + std::to_string(rerun.status) + ")");
  } else if (after.config || !after.backup || after.backup_bytes != before.backup_bytes) {
    v.push_back("the rerun changed what the backup alone held");
  }
  return v;
}

void sweep_crashes(const CrashFlow& flow) {
  Machine clean;
  flow.setup(clean);
  testpc::Run run = flow.run(clean);
  ASSERT_EQ(run.status, flow.completed_status) << flow.name << ": the clean run did not finish";
  long long operations = clean.file_operations();
  ASSERT_GT(operations, 0);
  std::printf("%s: %lld host file operations in the clean run\n", flow.name, operations);
  Result r = sweep::run(flow.name, kill_list(operations), [&](const Fault& f) { return kill_and_rerun(flow, f); });
  EXPECT_TRUE(r.violations.empty()) << r.violations.size() << " violations in " << r.runs << " runs, the first: "
                                    << r.violations[0];
}

TEST(CrashSweep, InstallerKilledAtEveryOperation) {
  sweep_crashes({"crash sweep installer", make_installer_machine, run_installer, kInstallerOldConfig,
                 kInstallerNewConfig, pc::EXIT_RESTARTED});
}

TEST(CrashSweep, RemoverKilledAtEveryOperation) {
  sweep_crashes({"crash sweep remover", make_remover_machine, run_remover, kRemoverOldConfig, kRemoverNewConfig, 0});
}

}  // namespace
}  // namespace sweep
