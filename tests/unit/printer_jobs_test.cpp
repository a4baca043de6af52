// Print jobs on the virtual clock: a job ends after the idle time of
// machine time without a byte, or when the program's ports close; a
// "jobs:DIR" output writes a file per job and a pipe runs its command once
// per job, ended at the job's end.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/devices/lpt_sink.h"
#include "platform/devices/printer_jobs.h"
#include "tests/unit/test_machine.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void send(int port, const std::string& bytes) {
  for (unsigned char c : bytes) bios_printer(BIOS_PRN_SEND, port, c);
}

// The files of a directory and their contents, "NAME=TEXT", sorted.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string() + "=" + slurp(e.path()));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PrintJobs, AJobEndsAfterTheIdleTimeOrWithTheProgram) {
  TestMachine m({"lpt1.output=jobs:out", "lpt1.job_idle_ms=3000"});
  EXPECT_EQ(bios_printer(BIOS_PRN_INIT, 0, 0), 0x90);
  EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), 0x90);
  EXPECT_TRUE(files_in(m.host("out")).empty()) << "a status question makes no job";
  send(0, "one ");
  clk_wait(2999);  // not idle long enough: the same job
  send(0, "two");
  clk_wait(3000);
  EXPECT_EQ(files_in(m.host("out")), (std::vector<std::string>{"lpt1-0001.prn=one two"}));
  EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), 0x90);
  send(0, "three");
  pc::printer_ports_close();  // the program ends
  send(0, "four");
  pc::printer_ports_close();
  EXPECT_EQ(files_in(m.host("out")), (std::vector<std::string>{"lpt1-0001.prn=one two", "lpt1-0002.prn=three",
                                                               "lpt1-0003.prn=four"}));
}

TEST(PrintJobs, JobFilesFollowTheHighestNumberThereAndEachPortCountsItsOwn) {
  TestMachine m({"lpt1.output=jobs:spool", "lpt2.output=jobs:spool"});
  ASSERT_EQ(mkdir(m.host("spool").c_str(), 0755), 0);
  std::ofstream(m.host("spool/lpt1-0041.prn")) << "old";
  std::ofstream(m.host("spool/lpt1-x.prn")) << "other";
  send(0, "a");
  send(1, "b");
  pc::printer_ports_close();
  EXPECT_EQ(files_in(m.host("spool")), (std::vector<std::string>{"lpt1-0041.prn=old", "lpt1-0042.prn=a",
                                                                 "lpt1-x.prn=other", "lpt2-0001.prn=b"}));
}

TEST(PrintJobs, AnIdleTimeOfZeroEndsJobsOnlyWithTheProgram) {
  TestMachine m({"lpt1.output=jobs:out", "lpt1.job_idle_ms=0"});
  send(0, "a");
  clk_wait(1000000);
  send(0, "b");
  pc::printer_ports_close();
  EXPECT_EQ(files_in(m.host("out")), (std::vector<std::string>{"lpt1-0001.prn=ab"}));
}

// A plain file output gets every job appended, as before.
TEST(PrintJobs, AFileOutputKeepsGrowing) {
  TestMachine m({"lpt1.job_idle_ms=100"});
  send(0, "a");
  clk_wait(500);
  send(0, "b");
  pc::printer_ports_close();
  EXPECT_EQ(slurp(m.host("lpt1.prn")), "ab");
}

// The command runs once per job and has ended when the job ends: the
// bytes of the first job are out while the program still waits.
TEST(PrintJobs, APipeRunsItsCommandOncePerJob) {
  TestMachine m({"lpt1.output=pipe:(cat; echo '|') >> jobs.txt", "lpt1.job_idle_ms=2000"});
  EXPECT_EQ(bios_printer(BIOS_PRN_INIT, 0, 0), 0x90);
  EXPECT_FALSE(fs::exists(m.host("jobs.txt"))) << "the command starts with the first byte";
  send(0, "first");
  clk_wait(2500);
  EXPECT_EQ(slurp(m.host("jobs.txt")), "first|\n");
  send(0, "second");
  clk_wait(10);
  EXPECT_EQ(slurp(m.host("jobs.txt")), "first|\n");
  pc::printer_ports_close();
  EXPECT_EQ(slurp(m.host("jobs.txt")), "first|\nsecond|\n");
}

}  // namespace
