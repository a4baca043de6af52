// The logon screen's rules on a real machine: the preference file read in
// two passes, the log limit, the access-log rule and the text-mode letter.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "logon/logon.h"
#include "platform/dos_file.h"
#include "tests/unit/test_machine.h"

namespace {

namespace fs = std::filesystem;

// An ofstream does not create directories, so the parents are made first. Binary mode leaves \r\n
// and the 0x1A byte just as the case wrote them, which the line-end and end-of-file cases depend
// on.
void write_host(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// One preference file and the two globals it must give. The field what becomes the end of the
// test's name, so it has to be unique in the list and hold only letters, digits and underscores.
struct PrefCase {
  const char* what;
  std::string file;
  std::string welcome;
  int32_t limit;
};

std::string rep(char c, size_t n) { return std::string(n, c); }

class PreferenceFile : public ::testing::TestWithParam<PrefCase> {};

TEST_P(PreferenceFile, GivesWelcomeLineAndLimit) {
  const PrefCase& c = GetParam();
  TestMachine m;
  write_host(m.host("drives/c/TRELMO4/PREF.INI"), c.file);
  // Both globals start with stale values. A case that expects an empty line or a limit of 0 thus
  // passes only if read_preference_file resets them itself.
  std::strcpy(welcome_line, "left over");
  log_limit = 99;
  read_preference_file();
  EXPECT_EQ(std::string(welcome_line), c.welcome);
  EXPECT_EQ(log_limit, c.limit);
}

// Both runs are longer than the welcome line can take: after the blank that follows the keyword,
// 75 of their letters are left.
const std::string k79 = rep('a', 79), k90 = rep('b', 90);

// The welcome line holds at most 76 characters, its line end included: a blank, 74 letters and \n
// just fit, while a blank and 75 letters leave no room for \n. The limit is read from the ten
// characters after its keyword. Nine blanks and a 5 give 5, ten blanks hide the 5, and a blank
// before 1234567890123 leaves nine digits, 123456789. In the 250-letter case the keyword would end
// at character 261, past the 255 that are kept, so the later one is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceFile,
    ::testing::Values(
        PrefCase{"blank_and_text", "[ONSUCCESS] Welcome, friend\r\n[LOGLIMIT] 5000\r\n", " Welcome, friend\n", 5000},
        PrefCase{"tab_starts_value", "[ONSUCCESS]\tHi\r\n", "\tHi\n", 0},
        PrefCase{"value_on_next_line", "[ONSUCCESS]\r\nHello\r\n", "\n", 0},
        PrefCase{"glued_before_and_after", "xx[ONSUCCESS]yy Hello\r\n", " Hello\n", 0},
        PrefCase{"lower_case_keywords", "[onsuccess] Hello\r\n[loglimit] 7\r\n", "", 0},
        PrefCase{"keywords_in_any_order", "[LOGLIMIT] 12\r\nfoo bar\r\n  [ONSUCCESS] Hi\r\n", " Hi\n", 12},
        PrefCase{"first_keyword_wins", "[ONSUCCESS] One\r\n[ONSUCCESS] Two\r\n[LOGLIMIT] 1\r\n[LOGLIMIT] 2\r\n",
                 " One\n", 1},
        PrefCase{"rest_of_76_keeps_line_end", "[ONSUCCESS] " + rep('c', 74) + "\r\n", " " + rep('c', 74) + "\n", 0},
        PrefCase{"rest_of_77_loses_line_end", "[ONSUCCESS] " + rep('c', 75) + "\r\n", " " + rep('c', 75), 0},
        PrefCase{"rest_of_80", "[ONSUCCESS] " + k79 + "\r\n", " " + k79.substr(0, 75), 0},
        PrefCase{"rest_of_90_reads_85", "[ONSUCCESS] " + k90 + "\r\n[LOGLIMIT] 3\r\n", " " + k90.substr(0, 75), 3},
        PrefCase{"keyword_at_end_of_file", "[ONSUCCESS]", "", 0},
        PrefCase{"blank_at_end_of_file", "[ONSUCCESS] ", " ", 0},
        PrefCase{"cr_dropped", "[ONSUCCESS] A\rB\r\n", " AB\n", 0},
        PrefCase{"ctrl_z_ends_file", "[ONSUCCESS] A\x1a rest\r\n[LOGLIMIT] 5\r\n", " A", 0},
        PrefCase{"limit_minus_one", "[LOGLIMIT] -1\r\n", "", -1},
        PrefCase{"limit_plus_sign", "[LOGLIMIT] +42\r\n", "", 42},
        PrefCase{"limit_12abc", "[LOGLIMIT] 12abc\r\n", "", 12},
        PrefCase{"limit_thirteen_digits", "[LOGLIMIT] 1234567890123\r\n", "", 123456789},
        PrefCase{"limit_on_next_line", "[LOGLIMIT]\r\n5000\r\n", "", 0},
        PrefCase{"limit_no_digits", "[LOGLIMIT] many\r\n", "", 0},
        PrefCase{"limit_tab_and_blank_skipped", "[LOGLIMIT]\t 8\r\n", "", 8},
        PrefCase{"limit_form_feed_not_skipped", "[LOGLIMIT] \f8\r\n", "", 0},
        PrefCase{"limit_nine_blanks_then_digit", "[LOGLIMIT]" + rep(' ', 9) + "5\r\n", "", 5},
        PrefCase{"limit_beyond_ten_characters", "[LOGLIMIT]" + rep(' ', 10) + "5\r\n", "", 0},
        PrefCase{"limit_inside_welcome_text", "[ONSUCCESS] Hi [LOGLIMIT] 77 there\r\n",
                 " Hi [LOGLIMIT] 77 there\n", 77},
        // A word of more than 255 characters is cut in the buffer and the
        // rest of it passed over: the words after it are found as written.
        PrefCase{"long_word_before_keywords", rep('w', 300) + " [ONSUCCESS] Hi\r\n" + rep('w', 600) + "\t[LOGLIMIT] 9\r\n",
                 " Hi\n", 9},
        PrefCase{"long_word_with_keyword_first", "[ONSUCCESS]" + rep('w', 300) + " Hi\r\n", " Hi\n", 0},
        PrefCase{"keyword_past_255_not_seen", rep('w', 250) + "[ONSUCCESS] Lost\r\n[ONSUCCESS] Later\r\n", " Later\n",
                 0}),
    [](const ::testing::TestParamInfo<PrefCase>& i) { return std::string(i.param.what); });

// With no file to read, the globals must still be reset and not keep the values of an earlier
// read.
TEST(PreferenceFile, MissingFileKeepsStartValues) {
  TestMachine m;
  std::strcpy(welcome_line, "left over");
  log_limit = 99;
  read_preference_file();
  EXPECT_EQ(std::string(welcome_line), "");
  EXPECT_EQ(log_limit, 0);
}

// One access log and what the limit does to it. A measured value of -1 means that no length was
// taken, because the log is missing or read-only.
struct LogCase {
  const char* what;
  int32_t limit;
  long log_size;  // -1: no log
  bool read_only;
  bool log_stays;
  int32_t measured;
};

class AccessLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(AccessLog, FollowsTheLimit) {
  const LogCase& c = GetParam();
  TestMachine m;
  std::string host = m.host("drives/c/TRELMO4/LOG.DAT");
  // A size of 0 still writes an empty log. With -1 only the directory is made, so the log alone is
  // missing and not the path to it.
  if (c.log_size >= 0) write_host(host, std::string(size_t(c.log_size), 'x'));
  else fs::create_directories(m.host("drives/c/TRELMO4"));
  if (c.read_only) {
    // An ASSERT, because without the attribute the case would test an ordinary log.
    ASSERT_EQ(dos_set_attributes(ACCESS_LOG, DOS_A_RDONLY), 0);
  }
  log_limit = c.limit;
  apply_log_limit();
  // The length is the one found before any deletion: a log of 70000 bytes is gone afterwards but
  // still measured as 70000.
  EXPECT_EQ(access_log_length, c.measured);
  // The second condition makes a missing log fail the test if apply_log_limit creates one.
  EXPECT_EQ(fs::exists(host), c.log_stays && c.log_size >= 0);
}

// A positive limit deletes the log from that size on: with 5000, a log of 5000 bytes goes and one
// of 4999 stays. Zero keeps a log of a million bytes, and a negative limit deletes even an empty
// one. Read-only logs stay under both kinds of deleting limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessLog,
    ::testing::Values(LogCase{"at_limit_deleted", 5000, 5000, false, false, 5000},
                      LogCase{"one_below_stays", 5000, 4999, false, true, 4999},
                      LogCase{"above_limit_deleted", 5000, 70000, false, false, 70000},
                      LogCase{"zero_keeps_any_size", 0, 1000000, false, true, 1000000},
                      LogCase{"negative_deletes_always", -1, 0, false, false, 0},
                      LogCase{"missing_log_not_created", 5000, -1, false, false, -1},
                      LogCase{"missing_log_negative_limit", -1, -1, false, false, -1},
                      LogCase{"read_only_not_measured", 10, 6000, true, true, -1},
                      LogCase{"read_only_survives_negative", -1, 6000, true, true, -1}),
    [](const ::testing::TestParamInfo<LogCase>& i) { return std::string(i.param.what); });

// Only the first letter of the first argument counts, in either case. So "Text" and "T2" ask for
// text mode, while "xT" and a "T" in second place do not.
TEST(TextModeLetter, FirstLetterOfFirstArgument) {
  TestMachine m;
  struct {
    std::vector<std::string> args;
    int text;
  } cases[] = {{{}, 0},         {{"t"}, 1},  {{"T"}, 1},  {{"Text"}, 1}, {{"tx"}, 1},
               {{"T2"}, 1},     {{"x"}, 0},  {{""}, 0},   {{"xT"}, 0},   {{"graphics", "T"}, 0}};
  // The loop takes each case by reference because argv points into its strings, which must be
  // writable and outlive the call. The program name comes first, so the case without arguments has
  // an argc of 1.
  for (auto& c : cases) {
    std::vector<char*> argv{const_cast<char*>("lumvex4")};
    for (auto& a : c.args) argv.push_back(a.data());
    EXPECT_EQ(text_mode_requested(int(argv.size()), argv.data()), c.text) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
