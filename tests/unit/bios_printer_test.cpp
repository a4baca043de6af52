// The BIOS printer service: status bytes from the settings, bytes reaching
// each kind of output unchanged, outputs that fail, the time a byte takes
// and the printer events of the trace.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/devices/kbd_ring.h"
#include "platform/keyboard.h"
#include "platform/devices/lpt_sink.h"
#include "platform/recorder/trace.h"
#include "tests/unit/test_machine.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

int send_all(int port, const std::string& bytes) {
  int status = 0;
  for (unsigned char c : bytes) status = bios_printer(BIOS_PRN_SEND, port, c);
  return status;
}

std::string all_bytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += char(i);
  return s;
}

// Opens a trace for the attached process, as the launcher does for a run.
std::string start_trace(TestMachine& m) {
  std::string path = m.host("trace.jsonl");
  pc::machine_trace_to(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
  return path;
}

// ---- Status ---------------------------------------------------------------

struct StatusCase {
  const char* setting;
  int status;
};

TEST(BiosPrinter, EveryFunctionReturnsTheConfiguredStatus) {
  const StatusCase cases[] = {{"0x90", 0x90}, {"0x30", 0x30}, {"0x01", 0x01}, {"0x08", 0x08},
                              {"0", 0x00},    {"0xD0", 0xD0}, {"144", 0x90}};
  for (const auto& c : cases) {
    TestMachine m({std::string("lpt2.status=") + c.setting, "lpt1.status=0x00"});
    EXPECT_EQ(bios_printer(BIOS_PRN_INIT, 1, 0), c.status) << c.setting;
    EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 1, 0), c.status) << c.setting;
    EXPECT_EQ(m.st()->lpt_status[1], c.status) << c.setting;
    EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), 0x00) << "LPT1 keeps its own status";
    EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 2, 0), 0x90) << "LPT3 at its default";
  }
}

TEST(BiosPrinter, PortsOutsideTheThreeAnswerZero) {
  TestMachine m;
  for (int port : {-1, 3, 200}) {
    EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, port, 0), 0) << port;
    EXPECT_EQ(bios_printer(BIOS_PRN_SEND, port, 'x'), 0) << port;
  }
  pc::printer_ports_close();
  EXPECT_FALSE(exists(m.host("lpt4.prn")));
}

// A byte is lost when the printer is not ready, and the BIOS reports the
// time-out it ran into; the port's status read stays as configured.
TEST(BiosPrinter, SendToAPrinterThatIsNotReadyTimesOut) {
  struct Case {
    const char* setting;
    int configured, send;
  };
  const Case cases[] = {{"0x00", 0x00, 0x01}, {"0x30", 0x30, 0x31}, {"0x18", 0x18, 0x19},
                        {"0x11", 0x11, 0x11}, {"0x80", 0x80, 0x81}, {"0xB0", 0xB0, 0xB1}};
  for (const auto& c : cases) {
    TestMachine m({std::string("lpt1.status=") + c.setting});
    EXPECT_EQ(bios_printer(BIOS_PRN_SEND, 0, 'A'), c.send) << c.setting;
    EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), c.configured) << c.setting;
    EXPECT_EQ(m.st()->lpt_bytes[0], 0u) << c.setting;
    pc::printer_ports_close();
    EXPECT_EQ(slurp(m.host("lpt1.prn")), "") << c.setting;
  }
}

TEST(BiosPrinter, StatusChangesAfterTheGivenNumberOfBytes) {
  TestMachine m({"lpt1.status_after=3:0x30"});
  EXPECT_EQ(send_all(0, "ab"), 0x90);
  EXPECT_EQ(bios_printer(BIOS_PRN_SEND, 0, 'c'), 0x30);  // the third byte is the last that fits
  EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), 0x30);
  EXPECT_EQ(bios_printer(BIOS_PRN_SEND, 0, 'd'), 0x31);
  EXPECT_EQ(m.st()->lpt_bytes[0], 3u);
  pc::printer_ports_close();
  EXPECT_EQ(slurp(m.host("lpt1.prn")), "abc");
}

// ---- Outputs --------------------------------------------------------------

TEST(BiosPrinter, FileOutputsGetEveryByteUnchangedAndAppend) {
  TestMachine m({"lpt3.output=out/third.bin", "lpt2.output=" + std::string("file:/dev/null")});
  ASSERT_EQ(mkdir(m.host("out").c_str(), 0755), 0);
  std::string bytes = all_bytes() + all_bytes();
  EXPECT_EQ(send_all(0, bytes), 0x90);
  EXPECT_EQ(send_all(2, "third"), 0x90);
  EXPECT_EQ(send_all(1, "gone"), 0x90);
  // A status read hands the buffered bytes to the output.
  EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), 0x90);
  EXPECT_EQ(slurp(m.host("lpt1.prn")), bytes);
  EXPECT_EQ(m.st()->lpt_bytes[0], 512u);
  pc::printer_ports_close();
  EXPECT_EQ(slurp(m.host("out/third.bin")), "third");
  EXPECT_FALSE(exists(m.host("lpt2.prn")));
  // Paper already printed stays: the next process appends.
  send_all(2, "+more");
  pc::printer_ports_close();
  EXPECT_EQ(slurp(m.host("out/third.bin")), "third+more");
}

TEST(BiosPrinter, NoOutputTakesBytesAndKeepsNothing) {
  TestMachine m({"lpt1.output=none"});
  EXPECT_EQ(send_all(0, "hello"), 0x90);
  EXPECT_EQ(m.st()->lpt_bytes[0], 5u);
  pc::printer_ports_close();
  EXPECT_FALSE(exists(m.host("lpt1.prn")));
}

struct FaultCase {
  std::string output;
  int init_status;  // what initialising reports
};

// An output that cannot be opened makes the port report a time-out (nothing
// answers) or an I/O error, and the bytes are lost.
TEST(BiosPrinter, OutputsThatCannotBeOpenedReportAFault) {
  const FaultCase cases[] = {
      {"no/such/dir/lpt1.prn", 0x91},          // ENOENT: nothing there
      {"device:/nonexistent/usb/lp0", 0x91},   // no such device
      {"drives", 0x98},                        // a directory: I/O error
  };
  for (const auto& c : cases) {
    TestMachine m({"lpt1.output=" + c.output});
    std::string trace = start_trace(m);
    EXPECT_EQ(bios_printer(BIOS_PRN_INIT, 0, 0), c.init_status) << c.output;
    EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), c.init_status) << c.output;
    EXPECT_EQ(bios_printer(BIOS_PRN_SEND, 0, 'x'), c.init_status | PRN_TIMEOUT) << c.output;
    EXPECT_EQ(m.st()->lpt_bytes[0], 0u);
    std::vector<std::string> ev = lines_of(slurp(trace));
    ASSERT_GE(ev.size(), 1u);
    EXPECT_NE(ev[0].find("\"ev\":\"printer_fault\""), std::string::npos) << ev[0];
    EXPECT_EQ(slurp(trace).find("\"ev\":\"printer\","), std::string::npos) << "a lost byte is not traced";
  }
}

TEST(BiosPrinter, AWriteThatFailsWhilePrintingTurnsIntoAnIoError) {
  TestMachine m({"lpt1.output=device:/dev/full"});
  EXPECT_EQ(bios_printer(BIOS_PRN_INIT, 0, 0), 0x90);  // /dev/full opens, and tells no printer status
  send_all(0, "abc");
  EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), 0x98);  // ENOSPC on the write
  EXPECT_EQ(bios_printer(BIOS_PRN_SEND, 0, 'd'), 0x99);
}

TEST(BiosPrinter, InitialisingRetriesAnOutputThatFailed) {
  TestMachine m({"lpt1.output=later/lpt1.prn"});
  EXPECT_EQ(bios_printer(BIOS_PRN_INIT, 0, 0), 0x91);
  ASSERT_EQ(mkdir(m.host("later").c_str(), 0755), 0);
  EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), 0x91);  // reading the status does not retry
  EXPECT_EQ(bios_printer(BIOS_PRN_INIT, 0, 0), 0x90);
  EXPECT_EQ(send_all(0, "ok"), 0x90);
  pc::printer_ports_close();
  EXPECT_EQ(slurp(m.host("later/lpt1.prn")), "ok");
}

TEST(BiosPrinter, PipeOutputFeedsACommandInTheMachineDirectory) {
  TestMachine m({"lpt2.output=pipe:cat > piped.bin; echo done >&2"});
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += char((i * 7) & 0xFF);
  EXPECT_EQ(send_all(1, bytes), 0x90);
  pc::printer_ports_close();  // closes the pipe and waits for the command
  EXPECT_EQ(slurp(m.host("piped.bin")), bytes);
  EXPECT_EQ(slurp(m.host("lpt2.log")), "done\n");
}

// A command that stops reading must not take the program down with
// SIGPIPE: the port reports a time-out instead.
TEST(BiosPrinter, PipeWhoseCommandEndsEarlyTimesOut) {
  TestMachine m({"lpt1.output=pipe:head -c 10 > head.bin"});
  std::string bytes(1 << 20, 'z');
  send_all(0, bytes);
  EXPECT_EQ(bios_printer(BIOS_PRN_STATUS, 0, 0), 0x91);
  EXPECT_LT(m.st()->lpt_bytes[0], bytes.size());
  sigset_t pending, mask;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGPIPE));
  pc::printer_ports_close();
  EXPECT_EQ(slurp(m.host("head.bin")), std::string(10, 'z'));
}

// ---- Time and trace -------------------------------------------------------

TEST(BiosPrinter, EachByteTakesItsTimeSoATimedKeyArrivesBetweenBytes) {
  TestMachine m({"lpt1.byte_ms=3"});
  pc::MachineState* st = m.st();
  pc::ScriptGroup& g = st->script_groups[st->script_group_count++];
  g.kind = pc::GROUP_AT_TIME;
  g.at_ms = st->time_ms + 10;
  g.first = 0;
  g.count = 1;
  st->script_keys[st->script_key_count++] = 0x011B;
  st->script_active = 1;
  unsigned long long start = st->time_ms;
  int sent = 0;
  while (!kbd_key_waiting() && sent < 100) {
    bios_printer(BIOS_PRN_SEND, 0, 'x');
    ++sent;
  }
  EXPECT_EQ(sent, 4);  // 3, 6, 9, 12 ms: the key is there after the fourth byte
  EXPECT_EQ(st->time_ms - start, 12u);
  bios_printer(BIOS_PRN_STATUS, 0, 0);  // status reads take no time
  EXPECT_EQ(st->time_ms - start, 12u);
}

TEST(BiosPrinter, TraceHoldsEveryByteInRunsInOrderWithOtherEvents) {
  TestMachine m;
  std::string trace = start_trace(m);
  send_all(0, "A\r\n");
  pc::MachineEvent(pc::EV_BEEP).raise();
  send_all(0, "B");
  send_all(1, "\xC8");
  send_all(0, std::string(5000, 'c'));
  std::vector<std::string> ev = lines_of(slurp(trace));
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_NE(ev[0].find("\"ev\":\"printer\",\"port\":0,\"bytes\":\"A\\r\\n\"}"), std::string::npos) << ev[0];
  EXPECT_NE(ev[1].find("\"ev\":\"beep\""), std::string::npos) << ev[1];
  EXPECT_NE(ev[2].find("\"port\":0,\"bytes\":\"B\"}"), std::string::npos) << ev[2];
  EXPECT_NE(ev[3].find("\"port\":1,\"bytes\":\"\xE2\x95\x9A\"}"), std::string::npos) << ev[3];  // 200 is ╚
  EXPECT_NE(ev[4].find("\"bytes\":\"" + std::string(4096, 'c') + "\"}"), std::string::npos);
  EXPECT_NE(ev[5].find("\"bytes\":\"" + std::string(904, 'c') + "\"}"), std::string::npos);
}

}  // namespace
