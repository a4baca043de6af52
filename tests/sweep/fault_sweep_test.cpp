// The fault sweep: each flow's host file operations counted in a clean run,
// then the flow run again with operation N failing, for every N, once and
// from then on (every operation, or every one of N's kind: a disk that
// fills fails the writes only), with the DOS errors 5 (Permission denied),
// 28 (disk full) and 2 (No such file or directory), each run on a fresh
// machine. After
// every run: the files a user cannot lose are whole, no text claims what is
// not so, and the run ended as the flow ends (no crash, no hang).
#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "tests/e2e/changer_fixture.h"
#include "tests/e2e/installer_fixture.h"
#include "tests/sweep/flows.h"
#include "tests/sweep/sweep.h"

namespace sweep {
namespace {

using testpc::Machine;
using testpc::Run;

// All four sweeps share this list, so a code added here applies to each of them.
const std::vector<int> kErrors = {5, 28, 2};
// Set on the faulted machines only; the clean run goes without it.
constexpr int kHangGuardMs = 60000;

using Setup = void (*)(Machine&);
using Flow = Run (*)(Machine&);
using Check = std::vector<std::string> (*)(const Machine&, const Run&);
using Succeeded = bool (*)(const Machine&, const Run&);

// The clean run must pass the checks and succeed; then every fault.
void sweep_flow(const std::string& name, Setup setup, Flow flow, Check check, Succeeded succeeded) {
  Machine clean;
  setup(clean);
  Run run = flow(clean);
  // The checks must hold without a fault first; otherwise a violation in a faulted run would say
  // nothing about the fault.
  std::vector<std::string> clean_violations = check(clean, run);
  ASSERT_TRUE(clean_violations.empty()) << clean_violations[0];
  // Passing the checks is not enough, since they also accept a run that reports failure and stops.
  // Such a run could end early and leave later operations out of the count.
  ASSERT_TRUE(succeeded(clean, run)) << name << ": the clean run did not succeed";
  long long operations = clean.file_operations();
  // With no operations counted there would be no operation to fail, and the test would pass
  // without testing anything.
  ASSERT_GT(operations, 0);
  std::printf("%s: %lld host file operations in the clean run\n", name.c_str(), operations);

  Result r = sweep::run(name, fault_list(clean, kErrors), [&](const Fault& f) {
    Machine m;
    m.hang_guard(kHangGuardMs);
    setup(m);
    // The fault goes on after the setup, just before the flow it is meant for. The machine is new
    // for each fault, so nothing carries over from one run to the next.
    apply(m, f);
    Run faulty = flow(m);
    return check(m, faulty);
  });
  // The message is evaluated only when the expectation fails, so violations[0] is not read from an
  // empty list.
  EXPECT_TRUE(r.violations.empty()) << r.violations.size() << " violations in " << r.runs << " runs, the first: "
                                    << r.violations[0];
}

// ---- The changer's change -------------------------------------------------------

const std::string kOldPassword = "secret";
// Six characters, like the old password. The record check compares the last six bytes of the file,
// so what stored() gives for either must be six bytes long.
const std::string kNewPassword = "abcdef";

void make_changer_machine(Machine& m) { m.write_file(changer_test::kController, changer_test::controller(kOldPassword)); }

// The script gives the old password once and the new one twice, then Enter, then two x keys, with
// {wait} ahead of each step.
Run run_changer(Machine& m) {
  return m.run("kivret4", "{wait}" + kOldPassword + "{wait}" + kNewPassword + "{wait}" + kNewPassword +
                              "{wait}{Enter}{wait}x{wait}x");
}

// Status 1 is as good as 0 here, because a fault may well make the change fail. What counts is
// that the file is whole and the screen tells the truth about it.
std::vector<std::string> check_changer(const Machine& m, const Run& run) {
  std::vector<std::string> v;
  std::string abnormal = abnormal_ending(run);
  if (!abnormal.empty()) v.push_back(abnormal);
  else if (run.status != 0 && run.status != 1) v.push_back("ended with status " + std::to_string(run.status));
  bool present = false;
  std::string file = file_nocase(m, changer_test::kController, &present);
  // The comma expression adds the violation and then returns the list. The later checks need the
  // contents, so there is no point in going on.
  if (!present) return v.push_back("the controller file is gone"), v;
  // 9999 is the body of 9993 bytes and the record of 6. This test must come before the substr
  // below, which throws when the file is shorter than 9993 bytes.
  if (file.size() != 9999) return v.push_back("the controller file has " + std::to_string(file.size()) + " bytes"), v;
  if (file.compare(0, 9993, changer_test::controller_body(9993)) != 0) v.push_back("the controller's body changed");
  std::string record = file.substr(9993);
  bool is_new = record == changer_test::stored(kNewPassword);
  if (!is_new && record != changer_test::stored(kOldPassword)) v.push_back("the record is neither password");
  // The rule goes one way only: success shown demands the new record, while a new record without
  // the message is no violation.
  if (shows(run, "SUCCESS: Your password has been changed.") && !is_new)
    v.push_back("success shown, but the record is the old password");
  return v;
}

TEST(FaultSweep, ChangerChange) {
  // The message alone is enough for success, because check_changer has already held it against the
  // record in the file.
  sweep_flow("fault sweep changer", make_changer_machine, run_changer, check_changer, [](const Machine&, const testpc::Run& r) {
    return shows(r, "SUCCESS: Your password has been changed.");
  });
}

// ---- The installer's whole install -----------------------------------------------

std::vector<std::string> check_installer(const Machine& m, const Run& run) {
  // The restart status and the success screen must come together, and each of the two tests below
  // catches one without the other. A run that shows success and ends with status 1 gets past the
  // status test and is caught by the second.
  std::vector<std::string> v;
  std::string abnormal = abnormal_ending(run);
  bool success = shows(run, "INSTALLATION WAS SUCCESSFUL.");
  bool restarted = run.status == pc::EXIT_RESTARTED;
  if (!abnormal.empty()) v.push_back(abnormal);
  else if (!restarted && run.status != 1) v.push_back("ended with status " + std::to_string(run.status));
  if (restarted && !success) v.push_back("restarted without the success screen");
  if (success && !restarted) v.push_back("success shown, then status " + std::to_string(run.status));

  StartUpFiles f = start_up_files(m);
  bool copy_back = shows(run, "COPY C:\\CONFIG.$$$ TO C:\\CONFIG.SYS");
  // A CONFIG.SYS that is there must pass unrecoverable(), which is given both the old and the new
  // contents. One that is missing is accepted only if the screen showed the command that copies
  // the backup back.
  if (f.config) {
    std::string why = unrecoverable(f, kInstallerOldConfig, kInstallerNewConfig);
    if (!why.empty()) v.push_back(why);
  } else if (!copy_back) {
    v.push_back("CONFIG.SYS is missing and no text says where it is");
  }
  // Texts that say the old file is CONFIG.$$$: the success screen, the warnings.
  bool claims_backup = success || copy_back || shows(run, "YOUR CONFIG.SYS IS SAVED AS CONFIG.$$$");
  if (claims_backup && (!f.backup || f.backup_bytes != kInstallerOldConfig))
    v.push_back(f.backup ? "a text names CONFIG.$$$, which is not the old file"
                         : "a text names CONFIG.$$$, which is not there");
  // The installed files are judged only when success is claimed. A run that admits failure may
  // leave copies missing or unfinished.
  if (success) {
    if (f.config_bytes != kInstallerNewConfig) v.push_back("success shown, but CONFIG.SYS is not the new file");
    for (int i = 0; i < (int)installer_test::kTable.size(); ++i) {
      bool present = false;
      std::string bytes = file_nocase(m, installer_test::kTable[i].destination, &present);
      std::string source = installer_test::source_bytes(i);
      // The tests go from missing to shorter to different, so each destination gives at most one
      // violation, the most telling one. For a source of 100 bytes, a copy of 60 is "shorter"; one
      // of 100 with a changed byte, or one of 120, "differs".
      if (!present) v.push_back(std::string("success shown, but ") + installer_test::kTable[i].destination + " is missing");
      else if (bytes.size() < source.size())
        v.push_back(std::string("success shown, but ") + installer_test::kTable[i].destination +
                    " is shorter than its source");
      else if (bytes != source)
        v.push_back(std::string("success shown, but ") + installer_test::kTable[i].destination + " differs from its source");
    }
  }
  return v;
}

TEST(FaultSweep, InstallerWholeInstall) {
  // The status is enough here, since check_installer already demands the success screen with it.
  sweep_flow("fault sweep installer", make_installer_machine, run_installer, check_installer,
             [](const Machine&, const testpc::Run& r) { return r.status == pc::EXIT_RESTARTED; });
}

// ---- The remover on a version-3 machine --------------------------------------------

std::vector<std::string> check_remover(const Machine& m, const Run& run) {
  // As with the installer, the exit code and the final text must agree: code 0 needs COMPLETE, and
  // COMPLETE needs code 0. Status 1 without COMPLETE is an honest failure, and then only the state
  // of the files is judged.
  std::vector<std::string> v;
  std::string abnormal = abnormal_ending(run);
  bool complete = shows(run, "COMPLETE. Hit any to quit.");
  if (!abnormal.empty()) v.push_back(abnormal);
  else if (run.status != 0 && run.status != 1) v.push_back("ended with status " + std::to_string(run.status));
  if (run.status == 0 && !complete) v.push_back("code 0 without COMPLETE");
  if (complete && run.status != 0) v.push_back("COMPLETE shown, then status " + std::to_string(run.status));

  StartUpFiles f = start_up_files(m);
  bool copy_back = shows(run, "Copy CONFIG.$$$ to CONFIG.SYS.");
  if (f.config) {
    std::string why = unrecoverable(f, kRemoverOldConfig, kRemoverNewConfig);
    if (!why.empty()) v.push_back(why);
  } else if (!copy_back) {
    v.push_back("CONFIG.SYS is missing and no text says where it is");
  }
  // COMPLETE follows "Your original CONFIG.SYS is saved as CONFIG.$$$".
  if ((complete || copy_back) && (!f.backup || f.backup_bytes != kRemoverOldConfig))
    v.push_back(f.backup ? "a text names CONFIG.$$$, which is not the old file"
                         : "a text names CONFIG.$$$, which is not there");
  if (complete && f.config_bytes != kRemoverNewConfig) v.push_back("COMPLETE shown, but CONFIG.SYS is not the new file");
  // The opposite claim to COMPLETE, so it is held against the old contents: a run that had already
  // put the new file in place may not say this.
  if (shows(run, "Your CONFIG.SYS is unchanged.") && f.config_bytes != kRemoverOldConfig)
    v.push_back("\"unchanged\" shown, but CONFIG.SYS is not the old file");
  return v;
}

TEST(FaultSweep, RemoverOnAVersion3Machine) {
  // The clean run must also have removed the directory. check_remover does not look at it, so the
  // faulted runs are not held to that.
  sweep_flow("fault sweep remover", make_remover_machine, run_remover, check_remover, [](const Machine& m, const testpc::Run& r) {
    return r.status == 0 && !m.exists("C:\\TRELMO3");
  });
}

// ---- The logon screen with a log limit -----------------------------------------

const std::string kPref = "[ONSUCCESS] Welcome back\r\n[LOGLIMIT] 100\r\n";
// 500 bytes against the 100 in kPref, so that the clean run finds the log over its limit and
// deletes it. A log within the limit would leave that deletion untested.
const std::string kLog(500, 'L');

void make_logon_machine(Machine& m) {
  // The BGI driver and the stroked fonts are read from the host, because the clean run must reach
  // graphics mode to count as a success.
  for (const char* f : {"egavga.bgi", "trip.chr", "litt.chr"})
    m.write_file(std::string("C:\\TRELMO4\\") + f, testpc::read_host_file(testpc::bin_dir() + "/" + f));
  m.write_file("C:\\TRELMO4\\PREF.INI", kPref);
  m.write_file("C:\\TRELMO4\\LOG.DAT", kLog);
}

Run run_logon(Machine& m) { return m.run("lumvex4", "{wait}{Enter}{wait}x"); }

std::vector<std::string> check_logon(const Machine& m, const Run& run) {
  std::vector<std::string> v;
  std::string abnormal = abnormal_ending(run);
  if (!abnormal.empty()) v.push_back(abnormal);
  else if (run.status != 0 && run.status != 255) v.push_back("ended with status " + std::to_string(run.status));
  // Status 255 is accepted only with the graphics error on the screen, so that no other failure
  // can pass under the same code.
  if (run.status == 255 && !shows(run, "BGI Error: Graphics not initialized"))
    v.push_back("status 255 without the graphics error");
  bool present = false;
  // The call must stay on the left: it fills `present`, which the right side of the || then reads.
  if (file_nocase(m, "C:\\TRELMO4\\PREF.INI", &present) != kPref || !present) v.push_back("PREF.INI changed");
  std::string log = file_nocase(m, "C:\\TRELMO4\\LOG.DAT", &present);
  // The log may be gone or whole, nothing between. One that is there but empty counts as cut.
  if (present && log != kLog) v.push_back("LOG.DAT is cut (" + std::to_string(log.size()) + " bytes)");
  return v;
}

TEST(FaultSweep, LogonWithALogLimit) {
  // The clean run deletes the log, which is over the limit, and shows the animation.
  sweep_flow("fault sweep logon", make_logon_machine, run_logon, check_logon, [](const Machine& m, const testpc::Run& r) {
    // Status 0 and a deleted log could come from a run that drew nothing, so a gfx_mode event is
    // required as well.
    return r.status == 0 && !m.exists("C:\\TRELMO4\\LOG.DAT") && !r.of("gfx_mode").empty();
  });
}

}  // namespace
}  // namespace sweep
