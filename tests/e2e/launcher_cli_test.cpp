// dospc's command line as a user meets it: the help and the version, usage
// errors (status 2, saying what is wrong), the reasons for a stall or a
// restart that ends a run, and dospc new.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "platform/machine/machine.h"
#include "tests/support/dospc_run.h"

namespace {

namespace fs = std::filesystem;
using testpc::Machine;
const auto& quote = testpc::shell_quote;

// Quoted because the tests paste it into shell command lines: a build directory with a space in
// its path stays one word.
std::string dospc() { return quote(testpc::bin_dir() + "/dospc"); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Columns of a line of UTF-8 text (every character one column).
size_t columns(const std::string& line) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 and they add
  // nothing. "é" is C3 A9: C3 counts one, A9 counts none.
  size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

// The option words the help lists at the start of its lines ("  --keys SCRIPT  ...").
std::set<std::string> listed_options(const std::string& help) {
  std::set<std::string> out;
  for (const auto& line : lines_of(help)) {
    std::istringstream in(line);
    std::string word;
    // Two spaces and a dash at the very start mark an option line. Subcommand lines and wrapped
    // description lines lack the dash there and are skipped.
    if (line.rfind("  -", 0) != 0) continue;
    // One line may list several spellings: "  -h, --help  text" yields -h (its comma removed) and
    // --help, and the loop stops at the first word of the description. A description that began
    // with a dash would be taken for an option.
    while (in >> word && word[0] == '-') {
      if (word.back() == ',') word.pop_back();
      out.insert(word);
    }
  }
  return out;
}

TEST(Help, NamesEveryOptionAndSubcommandWithinEightyColumns) {
  for (const char* flag : {"-h", "--help"}) {
    SCOPED_TRACE(flag);
    auto [status, help] = testpc::shell(dospc() + " " + flag);
    EXPECT_EQ(status, 0);
    for (const auto& line : lines_of(help)) EXPECT_LE(columns(line), 80u) << line;
    // The sets are compared for equality, so an option added to the help or taken out of it must
    // be changed here too.
    std::set<std::string> want = {"--machine", "--headless", "--window", "--keys", "--trace",   "--screen", "--record",
                                  "--set",     "--stdout",   "--stderr", "-h",     "--help",    "--version"};
    EXPECT_EQ(listed_options(help), want) << help;
    for (const char* sub : {"  boot ", "  attrib ", "  new ", "  settings "})
      EXPECT_NE(help.find(sub), std::string::npos) << sub << " is not listed:\n" << help;
  }
}

// Every option the help lists is one the launcher takes: none is an
// unknown option (the values are wrong on purpose; that is another error).
TEST(Help, EveryListedOptionIsAccepted) {
  auto [status, help] = testpc::shell(dospc() + " --help");
  ASSERT_EQ(status, 0);
  Machine m;
  for (const auto& option : listed_options(help)) {
    SCOPED_TRACE(option);
    // The path after the option serves as its value if it takes one; after a plain flag it stands
    // where the program's name goes. Either way the command may fail, so the status is not
    // checked, only that the option word itself was recognised.
    auto [code, out] = testpc::shell(dospc() + " --machine " + quote(m.dir()) + " " + option + " " +
                                     quote(m.dir() + "/value") + " /nonexistent/program </dev/null");
    EXPECT_EQ(out.find("unknown option"), std::string::npos) << out;
  }
}

TEST(Help, VersionNamesTheLauncher) {
  auto [status, out] = testpc::shell(dospc() + " --version");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.rfind("dospc ", 0), 0u) << out;
  // "dospc \n" is the output with no version in it; a longer text means that something follows the
  // name.
  EXPECT_GT(out.size(), std::string("dospc \n").size());
}

TEST(UsageErrors, ExitWithTwoAndSayWhatIsWrong) {
  struct Case {
    const char* name;
    const char* words;
    const char* says;
  } cases[] = {
      {"unknown long option", "--nosuch x", "unknown option --nosuch"},
      {"unknown short option", "-x prog", "unknown option -x"},
      {"value missing", "--trace", "--trace needs a value"},
      {"words after settings", "settings foo", "settings takes no arguments, got 'foo'"},
      {"words after boot", "boot now", "boot takes no arguments, got 'now'"},
      {"words after new", "new x", "new takes no arguments, got 'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    // A path inside the test's directory where nothing exists yet. The check at the end of the
    // loop can then tell that the command line was refused before a machine was created.
    std::string machine = m.dir() + "/pc";
    // The case's words go in unquoted so that the shell splits them: "settings foo" arrives as two
    // arguments. In the --trace case the redirection is no argument, so the option really is the
    // last word.
    auto [status, out] = testpc::shell(dospc() + " --machine " + quote(machine) + " " + c.words + " </dev/null");
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("dospc --help"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(machine)) << "a usage error made the machine";
  }
  // A program that cannot be started stays a launch error.
  Machine m;
  // The single quotes keep the shell from eating the backslash. The command line itself is well
  // formed here, so the status must be the launch error and not the 2 of a usage error.
  auto [status, out] = testpc::shell(dospc() + " --machine " + quote(m.dir()) + " --headless 'C:\\NONE.EXE'");
  EXPECT_EQ(status, pc::EXIT_LAUNCH_ERROR) << out;
}

// ---- Why a run ended --------------------------------------------------------

TEST(RunEnd, AStallSaysWhyOnStderr) {
  struct Case {
    const char* name;
    const char* options;
    const char* says;
  } cases[] = {
      {"no terminal, no keys", "--set clock.mode=virtual", "there is no terminal"},
      {"headless, no keys", "--headless", "a headless run has no keyboard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    // The probe asks for two keys and no --keys is given, so its first read can't be served.
    // Without --headless the reason is the missing terminal, since input comes from /dev/null;
    // with it, the reason is the headless run itself.
    auto [status, out] = testpc::shell(dospc() + " --machine " + quote(m.dir()) + " " + c.options + " " +
                                       quote(testpc::bin_dir() + "/probe") + " keys 2 </dev/null");
    EXPECT_EQ(status, pc::EXIT_STALLED) << out;
    EXPECT_NE(out.find("stalled (status 124): the program waited for a key"), std::string::npos) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

TEST(RunEnd, ARestartThatEndsAHeadlessRunSaysSo) {
  Machine m;
  auto run = m.run("probe", "", {"restart"});
  EXPECT_EQ(run.status, pc::EXIT_RESTARTED);
  EXPECT_NE(run.launcher_stderr.find("restarted the machine (status 125)"), std::string::npos) << run.launcher_stderr;
  EXPECT_NE(run.launcher_stderr.find("dospc boot"), std::string::npos) << run.launcher_stderr;
}

// A key script that runs out is how a scripted run ends: no word.
TEST(RunEnd, TheEndOfAKeyScriptGoesWithoutAWord) {
  Machine m;
  // The script supplies one key and the probe asks for two, so the second read stalls. The status
  // is the same as in a stall without a script; only the explanation is left out.
  auto run = m.run("probe", "a", {"keys", "2"});
  EXPECT_EQ(run.status, pc::EXIT_STALLED);
  EXPECT_EQ(run.launcher_stderr, "");
}

// The same statuses as a program's own exit codes are the program's: no word.
TEST(RunEnd, AProgramsOwnCodeIsNotExplained) {
  for (const char* code : {"124", "125"}) {
    SCOPED_TRACE(code);
    Machine m;
    // The probe exits by itself with the number that otherwise means a stall or a restart. The
    // launcher has to explain by what happened, not by the number it returns.
    auto run = m.run("probe", "", {"exit", code});
    EXPECT_EQ(run.status, std::stoi(code));
    EXPECT_EQ(run.launcher_stderr, "");
  }
}

// ---- dospc new --------------------------------------------------------------

TEST(NewMachine, HoldsTheDistributionAndRunsTheInstaller) {
  Machine m;
  // The new machine goes into a subdirectory because the test machine's own directory exists
  // already, and "new" refuses an existing one.
  std::string dir = m.dir() + "/pc";
  auto [status, out] = testpc::shell(dospc() + " --machine " + quote(dir) + " new");
  ASSERT_EQ(status, 0) << out;
  for (const char* name : {"install.exe", "kivret4.exe", "gremp4.exe", "trelmo4.doc", "egavga.bgi"})
    EXPECT_TRUE(fs::exists(dir + "/drives/c/DIST/" + name)) << name;
  std::string ini = testpc::read_host_file(dir + "/machine.ini");
  // The newlines on both sides make this match a whole line, not the tail of a longer key or the
  // start of a longer value. The run below relies on this directory: it names INSTALL.EXE without
  // a path.
  EXPECT_NE(ini.find("\ncwd = C:\\DIST\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\nversion = 6.22\n"), std::string::npos) << ini;
  std::string config = testpc::read_host_file(dir + "/drives/c/CONFIG.SYS");
  EXPECT_EQ(config.rfind("DEVICE=C:\\DOS\\SETVER.EXE\r\n", 0), 0u) << config;

  // The installer starts from C:\DIST and shows its introduction.
  auto [run_status, run_out] = testpc::shell(dospc() + " --machine " + quote(dir) +
                                             " --headless --keys '{wait}{Esc}' INSTALL.EXE");
  // The script holds a single Esc, released at the first key wait. An installer that asked for
  // another key after it would end as stalled, with 124 instead of 0.
  EXPECT_EQ(run_status, 0) << run_out;
}

TEST(NewMachine, LeavesAnExistingDirectoryAlone) {
  Machine m;
  m.write_file("C:\\NOTES.TXT", "mine");
  auto [status, out] = testpc::shell(dospc() + " --machine " + quote(m.dir()) + " new");
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("exists"), std::string::npos) << out;
  EXPECT_EQ(m.read_file("C:\\NOTES.TXT"), "mine");
  // The refusal must come before any copying: besides the old file being intact, no part of the
  // distribution may have arrived.
  EXPECT_FALSE(fs::exists(m.dir() + "/drives/c/DIST"));
}

TEST(NewMachine, TakesTheDistributionThatDospcDistNames) {
  Machine m;
  std::string dist = m.dir() + "/mydist";
  fs::create_directories(dist);
  // The launcher recognises a distribution by its install.exe, so the made-up one needs a copy;
  // the error checked below names that file.
  fs::copy_file(testpc::bin_dir() + "/../dist/install.exe", dist + "/install.exe");
  testpc::shell("printf 'mine' >" + quote(dist + "/extra.txt"));
  auto [status, out] = testpc::shell("DOSPC_DIST=" + quote(dist) + " " + dospc() + " --machine " +
                                     quote(m.dir() + "/pc") + " new");
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(testpc::read_host_file(m.dir() + "/pc/drives/c/DIST/extra.txt"), "mine");
  // A directory named by the variable but unusable is an error. Falling back to the usual
  // distribution would give status 0 here.
  auto [bad, bad_out] = testpc::shell("DOSPC_DIST=/nonexistent " + dospc() + " --machine " +
                                      quote(m.dir() + "/pc2") + " new");
  EXPECT_EQ(bad, 1);
  EXPECT_NE(bad_out.find("DOSPC_DIST=/nonexistent holds no install.exe"), std::string::npos) << bad_out;
}

}  // namespace
