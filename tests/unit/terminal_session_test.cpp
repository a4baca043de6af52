// The terminal session shared by the programs of one run: who owns the
// terminal, and the shadow a child draws into for its parent.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/terminal_session.h"

namespace {

class TerminalSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv(pc::TERMINAL_SESSION_ENV); }
  void TearDown() override {
    if (const char* v = std::getenv(pc::TERMINAL_SESSION_ENV)) close(std::atoi(v));
    unsetenv(pc::TERMINAL_SESSION_ENV);
  }
  static termios modes(tcflag_t lflag) {
    termios t{};
    t.c_lflag = lflag;
    return t;
  }
};

// Runs `body` in a child process; its exit status.
template <class F>
int in_child(F body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(TerminalSessionTest, AChildJoinsTheSessionAndItsFrameIsTheParentsShadow) {
  pc::SessionHandle h = pc::terminal_session_open(modes(ICANON | ECHO));
  ASSERT_NE(h.s, nullptr);
  EXPECT_TRUE(h.owner);
  EXPECT_TRUE(h.fresh);
  ASSERT_NE(std::getenv(pc::TERMINAL_SESSION_ENV), nullptr);
  h.s->shadow.valid = 1;

  int child = in_child([] {
    pc::SessionHandle c = pc::terminal_session_open(modes(0));  // the raw modes the parent set
    if (!c.s) return 1;
    if (c.owner || c.fresh) return 2;
    if (c.s->saved.c_lflag != (ICANON | ECHO)) return 3;  // the modes from before the first program
    c.s->shadow.video[0] = 'C';
    c.s->shadow.cursor_col = 7;
    pc::terminal_session_close(c);
    return 0;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(h.s->shadow.video[0], 'C');
  EXPECT_EQ(h.s->shadow.cursor_col, 7);
  EXPECT_EQ(h.s->owner_pid, getpid());
  pc::terminal_session_close(h);
}

TEST_F(TerminalSessionTest, TheSameProcessAfterAnExecStaysTheOwner) {
  pc::SessionHandle h = pc::terminal_session_open(modes(ECHO));
  ASSERT_NE(h.s, nullptr);
  h.s->cols = 80;
  // What the program it becomes finds: the inherited descriptor, its own pid.
  pc::SessionHandle again = pc::terminal_session_open(modes(0));
  ASSERT_NE(again.s, nullptr);
  EXPECT_TRUE(again.owner);
  EXPECT_FALSE(again.fresh);
  EXPECT_EQ(again.s->cols, 80);
  pc::terminal_session_close(again);
  pc::terminal_session_close(h);
}

TEST_F(TerminalSessionTest, ASessionWhoseOwnerIsGonePassesToTheNextProcess) {
  pc::SessionHandle h = pc::terminal_session_open(modes(ECHO));
  ASSERT_NE(h.s, nullptr);
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  h.s->owner_pid = gone;
  int child = in_child([] {
    pc::SessionHandle c = pc::terminal_session_open(modes(0));
    return c.s && c.owner && !c.fresh && c.s->owner_pid == getpid() ? 0 : 1;
  });
  EXPECT_EQ(child, 0);
  pc::terminal_session_close(h);
}

TEST_F(TerminalSessionTest, ADescriptorThatIsNoSessionStartsANewOne) {
  for (const char* value : {"", "x", "-1", "0", "999"}) {
    setenv(pc::TERMINAL_SESSION_ENV, value, 1);
    pc::SessionHandle h = pc::terminal_session_open(modes(ECHO));
    ASSERT_NE(h.s, nullptr) << value;
    EXPECT_TRUE(h.owner && h.fresh) << value;
    pc::terminal_session_close(h);
    if (const char* v = std::getenv(pc::TERMINAL_SESSION_ENV)) close(std::atoi(v));
  }
}

}  // namespace
