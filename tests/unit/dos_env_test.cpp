// The environment block, the redirection of standard output and input, the drives'
// free space and the key peek: the services the command interpreter needs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/devices/kbd_ring.h"
#include "platform/dos/dos_context.h"
#include "platform/dos_dir.h"
#include "platform/dos_disk.h"
#include "platform/dos_env.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_redirect.h"
#include "platform/dos_stream.h"
#include "platform/keyboard.h"
#include "platform/restart.h"
#include "tests/unit/test_machine.h"

namespace {

// Checks the state a DOS process passes to its child, along with drives and waiting keys.
// dos_hand_on_to_child puts the environment block and the redirected files into DOSPC_ variables
// of the host, and dos_inherit_from_parent fills a new context from there. EnvTest clears those
// variables before it builds its machine, so that every test starts as a first process. The tests
// act through DOS calls and then look at host files, video memory or the variables. host_file
// reads raw bytes, so CR LF and Ctrl+Z stay visible, and gives an empty string for a file it
// cannot open.
std::string host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A process started by the launcher (no parent block in the host environment).
class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DOSPC_DOSENV");
    unsetenv("DOSPC_STDOUT");
    unsetenv("DOSPC_STDIN");
    m = std::make_unique<TestMachine>();
  }
  void TearDown() override {
    m.reset();
    unsetenv("DOSPC_DOSENV");
    unsetenv("DOSPC_STDOUT");
  }
  // Held by pointer so that SetUp can clear the variables first; a plain member would be built
  // before SetUp runs.
  std::unique_ptr<TestMachine> m;
};

TEST_F(EnvTest, TheFirstBlockHoldsComspec) {
  ASSERT_NE(dos_getenv("COMSPEC"), nullptr);
  EXPECT_STREQ(dos_getenv("COMSPEC"), "C:\\COMMAND.COM");
  // Entries are whole "NAME=value" texts numbered from 0, and null marks the end of the list.
  EXPECT_STREQ(dos_env_entry(0), "COMSPEC=C:\\COMMAND.COM");
  EXPECT_EQ(dos_env_entry(1), nullptr);
  EXPECT_EQ(dos_getenv("PATH"), nullptr);
}

TEST_F(EnvTest, SetReplaceAndRemoveKeepTheOrder) {
  ASSERT_EQ(dos_setenv("PATH", "C:\\DOS"), 0);
  ASSERT_EQ(dos_setenv("X", "1"), 0);
  ASSERT_EQ(dos_setenv("PATH", "C:\\BIN"), 0);
  // A replaced entry keeps its place, so PATH is still ahead of X.
  EXPECT_STREQ(dos_env_entry(1), "PATH=C:\\BIN");
  EXPECT_STREQ(dos_env_entry(2), "X=1");
  // A name is the whole name before '=': P is not PATH's prefix.
  EXPECT_EQ(dos_getenv("P"), nullptr);
  EXPECT_EQ(dos_getenv("path"), nullptr);
  // An empty value removes the entry and the later ones move up. Names are matched with case, and
  // removing a name that is not there succeeds.
  ASSERT_EQ(dos_setenv("PATH", ""), 0);
  EXPECT_EQ(dos_getenv("PATH"), nullptr);
  EXPECT_STREQ(dos_env_entry(1), "X=1");
  EXPECT_EQ(dos_setenv("NOSUCH", nullptr), 0);
}

TEST_F(EnvTest, BadNamesAndAFullBlockAreRefused) {
  const char* bad[] = {"", "A=B"};
  for (const char* name : bad) {
    EXPECT_EQ(dos_setenv(name, "v"), -1) << name;
    EXPECT_EQ(dos_errno(), DOS_EINVAL) << name;
  }
  // A newline ends each entry in the text handed to a child, so one inside a value would split it
  // there.
  EXPECT_EQ(dos_setenv("N", "line\nbreak"), -1);
  // 1024 bytes: the entries, a zero after each, and one at the end. The
  // COMSPEC entry takes 23, "B=" and its zero 3.
  std::string big(1024 - 23 - 3 - 1, 'x');
  EXPECT_EQ(dos_setenv("B", (big + "x").c_str()), -1) << "one byte too many";
  EXPECT_EQ(dos_errno(), DOS_ENOMEM);
  EXPECT_EQ(dos_setenv("B", big.c_str()), 0) << "fills the block exactly";
  EXPECT_EQ(dos_setenv("C", "1"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOMEM);
  // A refused entry leaves no trace in the block.
  EXPECT_EQ(dos_getenv("C"), nullptr);
  // Replacing an entry counts the new size only.
  EXPECT_EQ(dos_setenv("B", "small"), 0);
  EXPECT_EQ(dos_setenv("C", "1"), 0);
}

TEST_F(EnvTest, TheBlockTravelsToTheChildInTheHostEnvironment) {
  ASSERT_EQ(dos_setenv("GREET", "hello there"), 0);
  pc::dos_hand_on_to_child();
  const char* handed = std::getenv("DOSPC_DOSENV");
  ASSERT_NE(handed, nullptr);
  EXPECT_STREQ(handed, "COMSPEC=C:\\COMMAND.COM\nGREET=hello there\n");
  EXPECT_EQ(std::getenv("DOSPC_STDOUT"), nullptr);

  // The child reads it when its DOS context is made.
  setenv("DOSPC_DOSENV", "A=1\nB=two words\n", 1);
  pc::DosContext child;
  pc::dos_inherit_from_parent(child);
  // The parent's block replaces the child's whole list: COMSPEC is not added when the parent did
  // not pass it.
  EXPECT_EQ(child.env, (std::vector<std::string>{"A=1", "B=two words"}));
  setenv("DOSPC_DOSENV", "", 1);
  pc::DosContext empty;
  pc::dos_inherit_from_parent(empty);
  EXPECT_TRUE(empty.env.empty()) << "a parent's empty block stays empty";
}

TEST_F(EnvTest, StandardOutputGoesToTheRedirectedFileAndBack) {
  // The redirection opens an existing file and does not create one, hence the dos_create below.
  EXPECT_EQ(dos_redirect_stdout("C:\\NOSUCH.TXT"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOENT);
  ASSERT_EQ(dos_mkdir("C:\\D"), 0);
  EXPECT_EQ(dos_redirect_stdout("C:\\D"), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);

  int h = dos_create("C:\\OUT.TXT");
  ASSERT_GE(h, 0);
  dos_close(h);
  ASSERT_EQ(dos_redirect_stdout("C:\\OUT.TXT"), 0);
  dos_printf("one\n");
  pc::dos_hand_on_to_child();
  ASSERT_NE(std::getenv("DOSPC_STDOUT"), nullptr);
  // The text must be in the host file by the time a child is started, as the child gets only its
  // path. The newline was written as CR LF.
  EXPECT_EQ(host_file(std::getenv("DOSPC_STDOUT")), "one\r\n");
  ASSERT_EQ(dos_redirect_stdout(nullptr), 0);
  dos_printf("two");
  EXPECT_EQ(host_file(m->host("drives/c/OUT.TXT")), "one\r\n");
  EXPECT_EQ(m->st()->video[0], 't') << "back on the console";
}

TEST_F(EnvTest, StandardInputComesFromTheRedirectedFileOrTheKeyboard) {
  EXPECT_EQ(dos_redirect_stdin("C:\\NOSUCH.TXT"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOENT);
  // The literal is split after \x1a because the 'a' and 'f' of "after" are hex digits and would be
  // taken into the escape.
  for (auto [name, text] : {std::pair<const char*, const char*>{"C:\\A.TXT", "one\r\ntwo\x1a" "after"}, {"C:\\B.TXT", "b\r\n"}}) {
    // Binary mode stores the CR LF pairs and the Ctrl+Z as they stand.
    DOSFILE* f = dos_fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    dos_fputs(text, f);
    dos_fclose(f);
  }
  ASSERT_EQ(dos_redirect_stdin("C:\\A.TXT"), 0);
  char line[16];
  ASSERT_NE(dos_fgets(line, sizeof line, dos_stdin()), nullptr);
  EXPECT_STREQ(line, "one\n");
  EXPECT_EQ(dos_fputc('x', dos_stdin()), DOS_EOF) << "standard input is read-only";
  // The refused write does not disturb the reading, which goes on with the second line.
  EXPECT_EQ(dos_fgetc(dos_stdin()), 't');
  pc::dos_hand_on_to_child();
  ASSERT_NE(std::getenv("DOSPC_STDIN"), nullptr);
  EXPECT_EQ(host_file(std::getenv("DOSPC_STDIN")), "one\r\ntwo\x1a" "after");
  // Another file is read from its start, whatever was read ahead of the first.
  ASSERT_EQ(dos_redirect_stdin("C:\\B.TXT"), 0);
  EXPECT_EQ(dos_fgetc(dos_stdin()), 'b');
  ASSERT_EQ(dos_redirect_stdin("C:\\A.TXT"), 0);
  ASSERT_NE(dos_fgets(line, sizeof line, dos_stdin()), nullptr);
  ASSERT_NE(dos_fgets(line, sizeof line, dos_stdin()), nullptr);
  EXPECT_STREQ(line, "two");
  EXPECT_EQ(dos_fgetc(dos_stdin()), DOS_EOF) << "Ctrl+Z ends a text";
  EXPECT_TRUE(dos_feof(dos_stdin()));

  // Back to the keyboard: a line with echo, Backspace and Esc, then Ctrl+Z.
  ASSERT_EQ(dos_redirect_stdin(nullptr), 0);
  pc::dos_hand_on_to_child();
  EXPECT_EQ(std::getenv("DOSPC_STDIN"), nullptr);
  // Each key is a scan code in the high byte and a character in the low one. Esc (011B) drops the
  // "x" and starts a new line, Backspace (0E08) takes back the 'j', the arrow key (4B00) has no
  // character and is ignored, and Enter (1C0D) ends the line: "hi".
  for (uint16_t k : {uint16_t('x'), uint16_t(0x011B), uint16_t('h'), uint16_t('j'), uint16_t(0x0E08), uint16_t(0x4B00),
                     uint16_t('i'), uint16_t(0x1C0D)})
    ASSERT_TRUE(pc::kbd_ring_push(m->st(), k));
  ASSERT_NE(dos_fgets(line, sizeof line, dos_stdin()), nullptr);
  EXPECT_STREQ(line, "hi\n");
  std::string row;
  // A screen cell is two bytes, the character first, and a row has 80 cells, so this reads the
  // start of the second row. The first row keeps the dropped "x" and a backslash.
  for (int c = 0; c < 4; ++c) row += char(m->st()->video[2 * (80 + c)]);
  EXPECT_EQ(std::string(1, char(m->st()->video[0])) + char(m->st()->video[2]), "x\\");
  EXPECT_EQ(row, "hi  ");
  ASSERT_TRUE(pc::kbd_ring_push(m->st(), 0x2C1A));
  EXPECT_EQ(dos_fgetc(dos_stdin()), DOS_EOF);
}

TEST_F(EnvTest, DrivesAndTheirFreeSpace) {
  // Drive numbers start at 0 for A, so 2 is C, and 26 is one past Z.
  EXPECT_EQ(dos_drive_exists(2), 1);
  EXPECT_EQ(dos_drive_exists(0), 0);
  EXPECT_EQ(dos_drive_exists(26), 0);
  EXPECT_GT(dos_disk_free(2), 0);
  EXPECT_EQ(dos_disk_free(0), -1);
  EXPECT_EQ(dos_errno(), DOS_EINVDRV);
}

TEST_F(EnvTest, APeekLeavesTheKeyInTheRing) {
  EXPECT_EQ(kbd_peek_key(), -1);
  ASSERT_TRUE(pc::kbd_ring_push(m->st(), 0x2E03));  // Ctrl+C
  ASSERT_TRUE(pc::kbd_ring_push(m->st(), 0x3B00));  // F1
  EXPECT_EQ(kbd_peek_key(), 3);
  EXPECT_EQ(kbd_peek_key(), 3);
  EXPECT_EQ(kbd_get_key(), 3);
  // A key without a character is read in two steps, first 0 and then its scan code. The peek has
  // to follow this: before the 0 is taken it shows 0, afterwards 0x3B.
  EXPECT_EQ(kbd_peek_key(), 0);
  EXPECT_EQ(kbd_get_key(), 0);
  EXPECT_EQ(kbd_peek_key(), 0x3B) << "the scan code of the extended key comes next";
  EXPECT_EQ(kbd_get_key(), 0x3B);
  EXPECT_EQ(kbd_peek_key(), -1);
}

TEST_F(EnvTest, NoRestartIsPendingAtTheStartOfARun) { EXPECT_EQ(bios_restart_pending(), 0); }

}  // namespace
