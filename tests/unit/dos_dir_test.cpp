// DOS directory services: find first/next (nesting, deletion during a
// search, attribute filter, "." and "..", patterns, links), make, change and
// remove a directory, the current directory, the path split, the compare
// without case, and far memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_dir.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/far_memory.h"
#include "tests/unit/dos_host_files.h"

namespace {

using dostest::host_exists;
using dostest::on_c;
using dostest::put;

// Every name a search returns, as "NAME" or "NAME/" for a directory.
std::vector<std::string> listing(const char* pattern, int attrib) {
  // The next call overwrites rec, so each name is copied into a string before the search moves on.
  // Any nonzero result ends the loop, so a search that fails at once gives an empty list, and an
  // error midway gives a short one. Tests that care about the reason call the search functions
  // themselves and read dos_errno().
  std::vector<std::string> out;
  DosFindRecord rec;
  for (int r = dos_find_first(pattern, attrib, &rec); r == 0; r = dos_find_next(&rec))
    out.push_back(std::string(rec.name) + ((rec.attrib & DOS_A_DIREC) ? "/" : ""));
  return out;
}

using Names = std::vector<std::string>;

// Gives each test a machine of its own. The dos_ calls take no machine argument and work on the
// one that m sets up, while mk and put prepare files on the host side, so a test of searching does
// not depend on dos_mkdir.
class DosDir : public ::testing::Test {
 protected:
  // Makes one level only, so a parent has to be made before its child. A failed ASSERT in this
  // helper leaves the helper alone: the test is marked as failed but its body runs on.
  void mk(const std::string& rel) { ASSERT_EQ(::mkdir(on_c(m, rel).c_str(), 0755), 0) << rel; }
  TestMachine m;
};

// The directory bit adds directories to the plain files and does not leave the files out. The dots
// are directories too, so they vanish with attribute 0. Host names in mixed case come back in
// upper case and in name order.
TEST_F(DosDir, DotsComeFirstInSubdirectoriesOnlyAndOnlyWithTheDirectoryBit) {
  mk("T");
  mk("T/Sub");
  put(on_c(m, "T/b.txt"), "12345");
  put(on_c(m, "T/A"), "");
  EXPECT_EQ(listing("C:\\T\\*.*", DOS_A_DIREC), (Names{"./", "../", "A", "B.TXT", "SUB/"}));
  EXPECT_EQ(listing("C:\\T\\*.*", 0), (Names{"A", "B.TXT"}));
  EXPECT_EQ(listing("C:\\*.*", DOS_A_DIREC), (Names{"T/"}));  // the root has no "." or ".."
  EXPECT_EQ(listing("\\*.*", DOS_A_DIREC), (Names{"T/"}));
}

TEST_F(DosDir, RecordHoldsSizeAndName) {
  mk("T");
  put(on_c(m, "T/b.txt"), "12345");
  DosFindRecord rec;
  // Filled with a nonzero byte so that the check of the name's tail below proves the search wrote
  // those zeros. A record that was zero from the start would pass it by chance.
  std::memset(&rec, 0x55, sizeof rec);
  ASSERT_EQ(dos_find_first("C:\\T\\B.TXT", 0, &rec), 0);
  EXPECT_STREQ(rec.name, "B.TXT");
  // EXPECT_EQ takes references, so the braces hand it a copy of the field. They also refuse to
  // compile if the field is ever wider than 32 bits.
  EXPECT_EQ(uint32_t{rec.size}, 5u);
  EXPECT_EQ(rec.attrib, DOS_A_ARCH);
  // The date holds five bits of day, four of month and then the year counted from 1980. Shifting
  // by 9 leaves the year, and 2020 is 40.
  EXPECT_GE(rec.date >> 9, 40);  // a file made now is dated after 2020
  for (size_t i = std::strlen(rec.name); i < sizeof rec.name; i++) EXPECT_EQ(rec.name[i], 0);
  EXPECT_EQ(dos_find_next(&rec), -1);
  EXPECT_EQ(dos_errno(), DOS_ENMFILE);
}

// The DOS time and date of a host modification time, as a record holds them.
std::pair<uint16_t, uint16_t> dos_stamp(time_t t) {
  // Works in the host's local time zone and needs a year from 1980 on, since an earlier one gives
  // a negative year field. 14:35:21 becomes 14 * 2048 + 35 * 32 + 10 = 29802: the seconds are
  // halved, so an odd one is lost. 3 February 2001 becomes 21 * 512 + 2 * 32 + 3 = 10819.
  struct tm tm;
  localtime_r(&t, &tm);
  return {uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2)),
          uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday)};
}

TEST_F(DosDir, DotsCarryTheTimesOfTheDirectoryAndOfItsParent) {
  mk("P");
  mk("P/D");
  put(on_c(m, "P/D/F"), "");
  ASSERT_EQ(::symlink(on_c(m, "P/D").c_str(), on_c(m, "VIA").c_str()), 0);
  // The two times lie in different years, so a record that mixed up the directory and its parent
  // would fail on the date alone.
  const time_t parent_time = 981173106, dir_time = 915250000;  // 2001 and 1999
  auto set_mtime = [&](const std::string& rel, time_t t) {
    const struct timespec ts[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, on_c(m, rel).c_str(), ts, 0), 0) << rel;
  };
  // The times are set after all entries exist, because making P/D or F changes the modification
  // time of the directory that holds it.
  set_mtime("P", parent_time);
  set_mtime("P/D", dir_time);
  // The same directory by a whole path, as the current directory entered
  // step by step, and through a link: its parent is the real one.
  const std::vector<std::pair<std::vector<const char*>, const char*>> ways = {
      {{}, "C:\\P\\D\\*.*"},
      {{"C:\\P", "D"}, "*.*"},
      {{"C:\\VIA"}, "*.*"},
      {{"C:\\P\\D", "..", "D"}, "*.*"},
  };
  for (const auto& [steps, pattern] : ways) {
    for (const char* step : steps) ASSERT_EQ(dos_chdir(step), 0) << step;
    DosFindRecord rec;
    ASSERT_EQ(dos_find_first(pattern, DOS_A_DIREC, &rec), 0) << pattern;
    EXPECT_STREQ(rec.name, ".");
    EXPECT_EQ(std::make_pair(uint16_t{rec.time}, uint16_t{rec.date}), dos_stamp(dir_time)) << pattern;
    ASSERT_EQ(dos_find_next(&rec), 0);
    EXPECT_STREQ(rec.name, "..");
    EXPECT_EQ(std::make_pair(uint16_t{rec.time}, uint16_t{rec.date}), dos_stamp(parent_time)) << pattern;
    ASSERT_EQ(dos_find_next(&rec), 0);
    EXPECT_STREQ(rec.name, "F");
    EXPECT_EQ(dos_find_next(&rec), -1);
    // Back to the root, so that each way starts from the same place and no later step or pattern
    // leans on the directory the last one entered.
    ASSERT_EQ(dos_chdir("C:\\"), 0);
  }
}

TEST_F(DosDir, SearchAttributeLetsHiddenSystemAndDirectoriesThroughOnlyWhenAskedFor) {
  mk("T");
  mk("T/DIR");
  mk("T/HIDDIR");
  for (const char* f : {"PLAIN", "RDONLY", "HIDDEN", "SYSTEM", "ARCHIVE"}) put(on_c(m, std::string("T/") + f), "");
  // A new file carries the archive bit, so PLAIN is cleared to have one file with no attribute at
  // all. ARCHIVE keeps its bit, and both are found with attribute 0: archive and read-only never
  // hide a file.
  ASSERT_EQ(dos_set_attributes("C:\\T\\PLAIN", 0), 0);
  ASSERT_EQ(dos_set_attributes("C:\\T\\RDONLY", DOS_A_RDONLY), 0);
  ASSERT_EQ(dos_set_attributes("C:\\T\\HIDDEN", DOS_A_HIDDEN), 0);
  ASSERT_EQ(dos_set_attributes("C:\\T\\SYSTEM", DOS_A_SYSTEM), 0);
  // A hidden directory needs both bits. DOS_A_DIREC alone lists DIR but not HIDDIR, DOS_A_HIDDEN
  // alone lists neither, and the two together list both.
  ASSERT_EQ(dos_set_attributes("C:\\T\\HIDDIR", DOS_A_HIDDEN), 0);
  const struct {
    int attrib;
    Names names;
  } cases[] = {
      {0, {"ARCHIVE", "PLAIN", "RDONLY"}},
      {DOS_A_RDONLY | DOS_A_ARCH, {"ARCHIVE", "PLAIN", "RDONLY"}},
      {DOS_A_DIREC, {"./", "../", "ARCHIVE", "DIR/", "PLAIN", "RDONLY"}},
      {DOS_A_HIDDEN, {"ARCHIVE", "HIDDEN", "PLAIN", "RDONLY"}},
      {DOS_A_SYSTEM, {"ARCHIVE", "PLAIN", "RDONLY", "SYSTEM"}},
      {DOS_A_HIDDEN | DOS_A_DIREC, {"./", "../", "ARCHIVE", "DIR/", "HIDDEN", "HIDDIR/", "PLAIN", "RDONLY"}},
      {DOS_A_HIDDEN | DOS_A_SYSTEM | DOS_A_DIREC | DOS_A_LABEL,
       {"./", "../", "ARCHIVE", "DIR/", "HIDDEN", "HIDDIR/", "PLAIN", "RDONLY", "SYSTEM"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listing("C:\\T\\*.*", c.attrib), c.names) << c.attrib;
}

// The inner search runs to its end, and sets the "no more files" error, between two steps of the
// outer one. The outer search must still go on from A to B, so its position may not live in state
// that all searches share.
TEST_F(DosDir, SearchesNestWithTheirOwnRecords) {
  mk("T");
  mk("T/A");
  mk("T/B");
  put(on_c(m, "T/A/1"), "");
  put(on_c(m, "T/A/2"), "");
  put(on_c(m, "T/B/3"), "");
  std::vector<std::string> seen;
  DosFindRecord outer;
  for (int r = dos_find_first("C:\\T\\*.*", DOS_A_DIREC, &outer); r == 0; r = dos_find_next(&outer)) {
    // Without this the inner search would also run over T itself and over its parent, by way of
    // "." and "..".
    if (outer.name[0] == '.') continue;
    std::string inner_pattern = std::string("C:\\T\\") + outer.name + "\\*.*";
    DosFindRecord inner;
    for (int q = dos_find_first(inner_pattern.c_str(), 0, &inner); q == 0; q = dos_find_next(&inner))
      seen.push_back(std::string(outer.name) + "\\" + inner.name);
  }
  EXPECT_EQ(seen, (Names{"A\\1", "A\\2", "B\\3"}));
}

TEST_F(DosDir, ACopiedRecordGoesOnByItself) {
  mk("T");
  for (const char* f : {"1", "2", "3"}) put(on_c(m, std::string("T/") + f), "");
  DosFindRecord a;
  ASSERT_EQ(dos_find_first("C:\\T\\*.*", 0, &a), 0);
  // The copy is taken while the record stands on "1". Moving a on to "3" must not move b, whose
  // next entry is still "2"; a plain assignment is therefore enough to save a place in a search.
  DosFindRecord b = a;
  ASSERT_EQ(dos_find_next(&a), 0);
  ASSERT_EQ(dos_find_next(&a), 0);
  EXPECT_STREQ(a.name, "3");
  ASSERT_EQ(dos_find_next(&b), 0);
  EXPECT_STREQ(b.name, "2");
}

TEST_F(DosDir, EntriesDeletedDuringASearchAreLeftOutAndTheSearchGoesOn) {
  mk("T");
  mk("T/D2");
  for (const char* f : {"F1", "F3", "F4", "F5"}) put(on_c(m, std::string("T/") + f), "");
  DosFindRecord rec;
  std::vector<std::string> seen;
  ASSERT_EQ(dos_find_first("C:\\T\\*.*", DOS_A_DIREC, &rec), 0);
  seen.push_back(rec.name);  // "."
  // Delete the entry just returned and two that are still to come.
  ASSERT_EQ(dos_delete("C:\\T\\F3"), 0);
  ASSERT_EQ(dos_rmdir("C:\\T\\D2"), 0);
  // D2 and F3 went before the search reached them, so they never appear. F1 and F4 go right after
  // they are returned, which must neither skip the entry behind them nor return one twice: F1 is
  // followed by F4, and F4 by F5.
  for (int r = dos_find_next(&rec); r == 0; r = dos_find_next(&rec)) {
    seen.push_back(rec.name);
    if (seen.back() == "F1" || seen.back() == "F4") {
      ASSERT_EQ(dos_delete(("C:\\T\\" + seen.back()).c_str()), 0);
    }
  }
  // The loop ends on any failure, so the error code is what tells a finished search from a broken
  // one.
  EXPECT_EQ(dos_errno(), DOS_ENMFILE);
  EXPECT_EQ(seen, (Names{".", "..", "F1", "F4", "F5"}));
}

// Name and extension are matched apart, and case does not count. "A*" has no extension and finds
// ABC but not A.TXT, while "*.D*" asks for an extension that starts with D and finds only SUB.DIR.
TEST_F(DosDir, Patterns) {
  mk("T");
  mk("T/SUB.DIR");
  for (const char* f : {"a.txt", "ab.txt", "abc", "b.bat", "readme"}) put(on_c(m, std::string("T/") + f), "");
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.*", {"./", "../", "A.TXT", "AB.TXT", "ABC", "B.BAT", "README", "SUB.DIR/"}},
      {"*", {"./", "../", "ABC", "README"}},  // no extension
      {"*.txt", {"A.TXT", "AB.TXT"}},
      {"?.*", {"./", "A.TXT", "B.BAT"}},  // "." is ".", blank-padded, to DOS
      {"a?.TXT", {"A.TXT", "AB.TXT"}},  // '?' also matches nothing at the end
      {"A*", {"ABC"}},
      {"*.D*", {"SUB.DIR/"}},
      {"readme", {"README"}},
      {"..", {"../"}},
  };
  // The patterns carry no path, so they are looked up in the current directory.
  ASSERT_EQ(dos_chdir("C:\\T"), 0);
  for (const auto& c : cases) EXPECT_EQ(listing(c.pattern, DOS_A_DIREC), c.names) << c.pattern;
}

TEST_F(DosDir, FindFailures) {
  mk("T");
  put(on_c(m, "T/FILE"), "");
  // The error separates the two parts of a pattern. DOS_ENOENT means the directory is there but
  // nothing in it matches; DOS_ENOPATH means the directory itself cannot be reached, be it
  // missing, a plain file or on a drive that does not exist.
  const struct {
    const char* pattern;
    int err;
  } cases[] = {
      {"C:\\T\\*.BAT", DOS_ENOENT},
      {"C:\\NONE\\*.*", DOS_ENOPATH},
      {"C:\\T\\FILE\\*.*", DOS_ENOPATH},
      {"Q:\\*.*", DOS_ENOPATH},
  };
  for (const auto& c : cases) {
    DosFindRecord rec;
    EXPECT_EQ(dos_find_first(c.pattern, DOS_A_DIREC, &rec), -1) << c.pattern;
    EXPECT_EQ(dos_errno(), c.err) << c.pattern;
  }
  // A zeroed record that no search has filled behaves like a finished search: the call fails with
  // the usual end code.
  DosFindRecord junk{};
  EXPECT_EQ(dos_find_next(&junk), -1);
  EXPECT_EQ(dos_errno(), DOS_ENMFILE);
}

TEST_F(DosDir, EachDosNameIsListedOnce) {
  mk("T");
  put(on_c(m, "T/Same"), "1");
  // Two host files share one DOS name. Their sizes, 1 and 2, show which of them the record
  // describes.
  put(on_c(m, "T/SAME"), "22");
  EXPECT_EQ(listing("C:\\T\\*.*", 0), (Names{"SAME"}));
  DosFindRecord rec;
  ASSERT_EQ(dos_find_first("C:\\T\\SAME", 0, &rec), 0);
  EXPECT_EQ(uint32_t{rec.size}, 2u);  // "SAME" sorts before "Same", as a lookup picks it
}

// Long host names are listed by their short names, in the DOS order with
// the others, and a pattern matches the short name.
TEST_F(DosDir, LongHostNamesAreListedByTheirShortNames) {
  mk("T");
  put(on_c(m, "T/long file name.text"), "12345");
  put(on_c(m, "T/Read Me First.txt"), "");
  put(on_c(m, "T/B.TXT"), "");
  mk("T/My Pictures");
  // A short name drops the blanks, goes to upper case, keeps six characters before "~1" and cuts
  // the extension to three: "long file name.text" becomes LONGFI~1.TEX. The order follows these
  // short names, so B.TXT comes before LONGFI~1.TEX.
  EXPECT_EQ(listing("C:\\T\\*.*", DOS_A_DIREC), (Names{"./", "../", "B.TXT", "LONGFI~1.TEX", "MYPICT~1/", "README~1.TXT"}));
  EXPECT_EQ(listing("C:\\T\\*.TXT", 0), (Names{"B.TXT", "README~1.TXT"}));
  DosFindRecord rec;
  ASSERT_EQ(dos_find_first("C:\\T\\LONG*.*", 0, &rec), 0);
  EXPECT_STREQ(rec.name, "LONGFI~1.TEX");
  EXPECT_EQ(uint32_t{rec.size}, 5u);
  // The short name a search returns must also work for opening, and must lead back to the same
  // host file.
  int h = dos_open("C:\\T\\LONGFI~1.TEX", DOS_O_RDONLY);
  ASSERT_GE(h, 0);
  // Zeroed and longer than the five bytes read, so the text is terminated for the string compare.
  char buf[8] = {};
  EXPECT_EQ(dos_read(h, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "12345");
  dos_close(h);
}

TEST_F(DosDir, ALinkIsListedAsAPlainFileWhereverItPoints) {
  mk("T");
  mk("ELSE");
  put(on_c(m, "ELSE/KEEP"), "abc");
  ASSERT_EQ(::symlink(on_c(m, "ELSE").c_str(), on_c(m, "T/TODIR").c_str()), 0);
  ASSERT_EQ(::symlink(on_c(m, "ELSE/KEEP").c_str(), on_c(m, "T/TOFILE").c_str()), 0);
  ASSERT_EQ(::symlink("/etc", on_c(m, "T/OUT").c_str()), 0);
  // No link gets the "/" mark even with the directory bit asked for, so a program that walks the
  // tree by that bit does not follow a link out of the drive or round in a circle.
  EXPECT_EQ(listing("C:\\T\\*.*", DOS_A_DIREC | DOS_A_HIDDEN | DOS_A_SYSTEM),
            (Names{"./", "../", "OUT", "TODIR", "TOFILE"}));
  DosFindRecord rec;
  ASSERT_EQ(dos_find_first("C:\\T\\TOFILE", 0, &rec), 0);
  // The size is that of the file the link points to, "abc", and not the length of the link's own
  // path.
  EXPECT_EQ(uint32_t{rec.size}, 3u);
  EXPECT_EQ(rec.attrib, DOS_A_ARCH);
}

TEST(DosDirFaults, FindCounts) {
  // Both search calls count as the operation "find": dos_find_first is the first and dos_find_next
  // the second, which fails with DOS error 5. The files are made with host calls.
  TestMachine faulty({"faults.op=find", "faults.at=2", "faults.error=5"});
  mkdir(faulty.host("drives/c/T").c_str(), 0755);
  put(faulty.host("drives/c/T/A"), "");
  put(faulty.host("drives/c/T/B"), "");
  DosFindRecord rec;
  ASSERT_EQ(dos_find_first("C:\\T\\*.*", 0, &rec), 0);
  EXPECT_EQ(dos_find_next(&rec), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  EXPECT_EQ(dos_find_next(&rec), 0);  // the failed call did not move the search
  EXPECT_STREQ(rec.name, "B");
}

// ---- Directories -----------------------------------------------------------

TEST_F(DosDir, MakeAndChangeDirectory) {
  ASSERT_EQ(dos_mkdir("C:\\Old"), 0);
  EXPECT_TRUE(host_exists(on_c(m, "OLD")));  // upper case, as DOS stores names
  EXPECT_FALSE(host_exists(on_c(m, "Old")));
  // An existing directory is refused with "access denied", not with "file exists", and the compare
  // with the stored name OLD ignores case.
  EXPECT_EQ(dos_mkdir("c:\\old"), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  ASSERT_EQ(dos_chdir("c:\\old"), 0);
  ASSERT_EQ(dos_mkdir("v3"), 0);
  ASSERT_EQ(dos_chdir("V3"), 0);
  char buf[128];
  EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\OLD\\V3");
  ASSERT_EQ(dos_chdir(".."), 0);
  EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\OLD");
  ASSERT_EQ(dos_chdir("\\"), 0);
  EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\");

  put(on_c(m, "FILE"), "");
  const struct {
    const char* path;
    int err;
  } refusals[] = {
      {"C:\\NONE", DOS_ENOPATH}, {"C:\\FILE", DOS_ENOPATH}, {"C:\\NONE\\SUB", DOS_ENOPATH}, {"Q:\\", DOS_ENOPATH}};
  // A missing last part also gives DOS_ENOPATH here, whereas dos_rmdir answers DOS_ENOENT for the
  // same path C:\NONE.
  for (const auto& c : refusals) {
    EXPECT_EQ(dos_chdir(c.path), -1) << c.path;
    EXPECT_EQ(dos_errno(), c.err) << c.path;
  }
  // None of the refused changes may have moved the current directory.
  EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\");
  EXPECT_EQ(dos_mkdir("C:\\NONE\\SUB"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  EXPECT_EQ(dos_mkdir("C:\\A*"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
}

// Drives are numbered from 0 for A, so C is 2, D is 3 and H is 7. Each drive keeps a current
// directory of its own: the change on D shows up only once D is made the current drive.
TEST_F(DosDir, ChangingAnotherDrivesDirectoryKeepsTheCurrentDrive) {
  mkdir(m.host("drives/d").c_str(), 0755);
  mkdir(m.host("drives/d/WORK").c_str(), 0755);
  ASSERT_EQ(dos_chdir("D:\\WORK"), 0);
  EXPECT_EQ(dos_get_drive(), 2);
  char buf[16];
  EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\");
  dos_set_drive(3);
  EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "D:\\WORK");
  dos_set_drive(7);  // no drive H: nothing changes
  EXPECT_EQ(dos_get_drive(), 3);
}

TEST_F(DosDir, DirectoriesDeeperThanDosAllowsCannotBeMadeOrEntered) {
  // 64 characters after the drive is the longest current directory DOS keeps.
  std::string dir;
  // Each step adds a backslash and seven letters, 8 characters, so eight steps reach 64 exactly.
  // One more level, "\X", would make 66.
  for (int i = 0; i < 8; i++) {
    dir += "\\ABCDEFG";
    ASSERT_EQ(dos_mkdir(("C:" + dir).c_str()), 0) << dir.size();
  }
  ASSERT_EQ(dir.size(), 64u);
  EXPECT_EQ(dos_mkdir(("C:" + dir + "\\X").c_str()), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  ASSERT_EQ(dos_chdir(("C:" + dir).c_str()), 0);
  char buf[128];
  EXPECT_EQ(dos_getcwd(buf, sizeof buf), "C:" + dir);
  // The level that is too deep has to be made with a host call, since dos_mkdir refuses it. The
  // loop turns the DOS path into the host path for that.
  std::string host = m.host("drives/c");
  for (char c : dir) host += c == '\\' ? '/' : c;
  ASSERT_EQ(::mkdir((host + "/Y").c_str(), 0755), 0);
  EXPECT_EQ(dos_chdir("Y"), -1);  // made on the host, too deep for DOS
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  EXPECT_EQ(dos_getcwd(buf, sizeof buf), "C:" + dir);
}

TEST_F(DosDir, GetcwdNeedsRoomForDrivePathAndTerminator) {
  mk("OLD");
  ASSERT_EQ(dos_chdir("C:\\OLD"), 0);
  char buf[8];
  // "C:\OLD" is six characters and its terminator makes seven. The buffer really has eight bytes,
  // so it is the size passed in that decides.
  EXPECT_EQ(dos_getcwd(buf, 6), nullptr);
  EXPECT_EQ(dos_errno(), DOS_ERANGE);
  EXPECT_STREQ(dos_getcwd(buf, 7), "C:\\OLD");
}

TEST_F(DosDir, RemoveDirectoryRules) {
  mk("OLD");
  mk("OLD/SUB");
  mk("FULL");
  mk("INVIS");
  mk("CUR");
  put(on_c(m, "FULL/F"), "");
  put(on_c(m, "INVIS/not a dos name"), "");
  put(on_c(m, "FILE"), "");
  ASSERT_EQ(::symlink(on_c(m, "OLD/SUB").c_str(), on_c(m, "LINK").c_str()), 0);
  // With CUR as the current directory, its full path and "." name the same place, and both must
  // give DOS_ECURDIR.
  ASSERT_EQ(dos_chdir("C:\\CUR"), 0);
  const struct {
    const char* path;
    int err;
  } refusals[] = {
      {"C:\\FULL", DOS_EACCES},   // not empty
      {"C:\\INVIS", DOS_EACCES},  // holds an entry DOS cannot see
      {"C:\\", DOS_EACCES},
      {"C:\\OLD", DOS_EACCES},
      {"C:\\CUR", DOS_ECURDIR},
      {".", DOS_ECURDIR},
      {"C:\\NONE", DOS_ENOENT},
      {"C:\\NONE\\SUB", DOS_ENOPATH},
      {"C:\\FILE", DOS_ENOENT},
      {"C:\\LINK", DOS_ENOENT},  // a link is no directory: neither it nor its target goes
  };
  // The codes tell the cases apart: DOS_ENOENT when the last part is missing or is no real
  // directory, DOS_ENOPATH when a part before it is missing, DOS_EACCES when the directory is the
  // root or still holds something.
  for (const auto& c : refusals) {
    EXPECT_EQ(dos_rmdir(c.path), -1) << c.path;
    EXPECT_EQ(dos_errno(), c.err) << c.path;
  }
  EXPECT_TRUE(host_exists(on_c(m, "OLD/SUB")));
  EXPECT_TRUE(host_exists(on_c(m, "LINK")));
  // SUB has to go first, as OLD was refused while it held SUB. The second path is relative to CUR,
  // which is why it climbs with "..".
  ASSERT_EQ(dos_rmdir("\\old\\sub"), 0);
  ASSERT_EQ(dos_rmdir("..\\OLD"), 0);
  EXPECT_FALSE(host_exists(on_c(m, "OLD")));
  // CUR can be removed only after it is no longer the current directory.
  ASSERT_EQ(dos_chdir("\\"), 0);
  EXPECT_EQ(dos_rmdir("CUR"), 0);
}

// The directory was entered as VIA and is to be removed as REAL. The two paths have no text in
// common beyond the drive, so comparing path texts would not notice that they are one directory.
TEST_F(DosDir, TheCurrentDirectoryReachedThroughALinkIsStillCurrent) {
  mk("REAL");
  ASSERT_EQ(::symlink(on_c(m, "REAL").c_str(), on_c(m, "VIA").c_str()), 0);
  ASSERT_EQ(dos_chdir("C:\\VIA"), 0);
  EXPECT_EQ(dos_rmdir("C:\\REAL"), -1);
  EXPECT_EQ(dos_errno(), DOS_ECURDIR);
}

TEST(DosDirFaults, DirectoryOperationsCount) {
  const struct {
    const char* op;
    std::function<int()> call;
  } cases[] = {
      {"mkdir", [] { return dos_mkdir("C:\\NEW"); }},
      {"chdir", [] { return dos_chdir("C:\\T"); }},
      {"rmdir", [] { return dos_rmdir("C:\\T"); }},
  };
  for (const auto& c : cases) {
    // A new machine for each case gives a new fault count and an untouched T. The calls sit in
    // lambdas because the table is built before any machine exists.
    TestMachine faulty({std::string("faults.op=") + c.op, "faults.error=19"});
    mkdir(faulty.host("drives/c/T").c_str(), 0755);
    EXPECT_EQ(c.call(), -1) << c.op;
    EXPECT_EQ(dos_errno(), DOS_EINVAL) << c.op;
    // The same call then succeeds, so the failed one changed nothing: NEW was not made and T was
    // not removed.
    EXPECT_EQ(c.call(), 0) << c.op;  // only the first one fails
  }
}

// ---- Path split and compare ---------------------------------------------------

TEST(DosFnsplit, PartsFlagsAndBufferSizes) {
  // The directory part is 72 characters and only its first 65 fit: the leading backslash and 64 of
  // the letters. The closing backslash is lost.
  const std::string long_dir = "\\" + std::string(70, 'D') + "\\";
  // The last dot starts the extension, which includes the dot itself, so "name." has the extension
  // "." and its flag. A final "." or ".." belongs to the directory and leaves no file name.
  // Leading blanks are dropped, the name is cut to 8 characters and the extension to 4.
  const struct {
    std::string path, drive, dir, name, ext;
    int flags;
  } cases[] = {
      {"C:\\OLD\\V3", "C:", "\\OLD\\", "V3", "", DOS_FS_DRIVE | DOS_FS_DIRECTORY | DOS_FS_FILENAME},
      {"C:\\", "C:", "\\", "", "", DOS_FS_DRIVE | DOS_FS_DIRECTORY},
      {"\\TRELMO3", "", "\\", "TRELMO3", "", DOS_FS_DIRECTORY | DOS_FS_FILENAME},
      {"old\\v3.dir", "", "old\\", "v3", ".dir", DOS_FS_DIRECTORY | DOS_FS_FILENAME | DOS_FS_EXTENSION},
      {"a:name.", "a:", "", "name", ".", DOS_FS_DRIVE | DOS_FS_FILENAME | DOS_FS_EXTENSION},
      {"x/y/*.t?t", "", "x/y/", "*", ".t?t",
       DOS_FS_DIRECTORY | DOS_FS_FILENAME | DOS_FS_EXTENSION | DOS_FS_WILDCARDS},
      {"\\OLD\\..", "", "\\OLD\\..", "", "", DOS_FS_DIRECTORY},
      {"C:.", "C:", ".", "", "", DOS_FS_DRIVE | DOS_FS_DIRECTORY},
      {"a.b.c", "", "", "a.b", ".c", DOS_FS_FILENAME | DOS_FS_EXTENSION},
      {"  LONGFILENAME.TEXT", "", "", "LONGFILE", ".TEX", DOS_FS_FILENAME | DOS_FS_EXTENSION},
      {long_dir + "F", "", long_dir.substr(0, 65), "F", "", DOS_FS_DIRECTORY | DOS_FS_FILENAME},
      {"", "", "", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Every part into a buffer of exactly its size, guarded on both sides.
    char drive[DOS_MAXDRIVE + 2], dir[DOS_MAXDIR + 2], name[DOS_MAXFILE + 2], ext[DOS_MAXEXT + 2];
    // Sets the front guard and the first byte of the buffer proper. An empty part must therefore
    // write its terminator, or the string would start with '#'.
    for (char* b : {drive, dir, name, ext}) std::memset(b, '#', 2);
    // Byte 0 is the front guard, bytes 1 to the maximum are the buffer, and the byte after them is
    // the rear guard; hence the two extra bytes in each array.
    char* guards[] = {drive + DOS_MAXDRIVE + 1, dir + DOS_MAXDIR + 1, name + DOS_MAXFILE + 1, ext + DOS_MAXEXT + 1};
    for (char* g : guards) *g = '#';
    EXPECT_EQ(dos_fnsplit(c.path.c_str(), drive + 1, dir + 1, name + 1, ext + 1), c.flags);
    EXPECT_EQ(std::string(drive + 1), c.drive);
    EXPECT_EQ(std::string(dir + 1), c.dir);
    EXPECT_EQ(std::string(name + 1), c.name);
    EXPECT_EQ(std::string(ext + 1), c.ext);
    for (char* b : {drive, dir, name, ext}) EXPECT_EQ(b[0], '#');
    for (char* g : guards) EXPECT_EQ(*g, '#');
  }
  // Each output may be null, and the flags still report every part found.
  EXPECT_EQ(dos_fnsplit("C:\\X.Y", nullptr, nullptr, nullptr, nullptr),
            DOS_FS_DRIVE | DOS_FS_DIRECTORY | DOS_FS_FILENAME | DOS_FS_EXTENSION);
}

// Reduces a compare result to -1, 0 or 1, so the tests fix its direction but not its size: -5
// gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(DosStricmp, FoldsOnlyAToZ) {
  const struct {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"\\old\\v3", "\\OLD\\V3", 0},
      {"\\OLD", "\\OLD\\", -1},
      {"abc", "abd", -1},
      {"_", "a", 1},          // compared as upper case: '_' (95) after 'A' (65)
      {"[", "{", -1},         // no folding outside the letters
      {"\x84", "\x8E", -1},   // code page 437 a-umlaut and A-umlaut stay apart
      {"\xE9", "\xC9", 1},    // bytes above 127 compare unsigned
      {"", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(dos_stricmp(c.a, c.b)), c.sign) << c.a << " " << c.b;
    // Swapping the arguments must turn the sign round, otherwise a sort that uses the compare
    // would have no consistent order.
    EXPECT_EQ(sign(dos_stricmp(c.b, c.a)), -c.sign) << c.b << " " << c.a;
  }
  // The right-hand text is exactly 30 characters, so the " /x" lies beyond the limit. In the next
  // line the 30th character is a newline against 'E', the last one that counts.
  EXPECT_EQ(dos_strnicmp("install=c:\\trelmo3\\bostar3.exe /x", "INSTALL=C:\\TRELMO3\\BOSTAR3.EXE", 30), 0);
  EXPECT_NE(dos_strnicmp("INSTALL=C:\\TRELMO3\\BOSTAR3.EX\n", "INSTALL=C:\\TRELMO3\\BOSTAR3.EXE", 30), 0);
  EXPECT_EQ(dos_strnicmp("abc", "ABD", 2), 0);
  // A limit beyond both texts is allowed: the compare stops at the terminator.
  EXPECT_EQ(dos_strnicmp("ab", "AB", 10), 0);
}

// ---- Far memory -----------------------------------------------------------------

TEST(FarMemory, TheMachineSettingLimitsTheBlocksHeldAtOnce) {
  TestMachine m({"memory.far_blocks=3"});
  std::vector<void*> blocks;
  for (int i = 0; i < 3; i++) {
    void* b = dos_far_alloc(256);
    ASSERT_NE(b, nullptr) << i;
    std::memset(b, 0xAA, 256);  // the whole block is usable
    blocks.push_back(b);
  }
  EXPECT_EQ(m.st()->far_blocks_used, 3u);
  // Even a small block is refused, since the limit counts blocks and not bytes.
  EXPECT_EQ(dos_far_alloc(16), nullptr);
  // Freeing a block from the middle makes room for one new block, whatever the order of allocation
  // was.
  dos_far_free(blocks[1]);
  EXPECT_EQ(m.st()->far_blocks_used, 2u);
  blocks[1] = dos_far_alloc(256);
  EXPECT_NE(blocks[1], nullptr);
  for (void* b : blocks) dos_far_free(b);
  EXPECT_EQ(m.st()->far_blocks_used, 0u);
  // Freeing null is allowed and must not lower the count below zero.
  dos_far_free(nullptr);
  EXPECT_EQ(m.st()->far_blocks_used, 0u);
}

TEST(FarMemory, SizesAndNoMemoryAtAll) {
  {
    TestMachine m;
    // One block holds 1 to 256 bytes. A refused size must not use up a block, which the count
    // shows.
    EXPECT_EQ(dos_far_alloc(257), nullptr);
    EXPECT_EQ(dos_far_alloc(0), nullptr);
    EXPECT_EQ(m.st()->far_blocks_used, 0u);
  }
  TestMachine none({"memory.far_blocks=0"});
  EXPECT_EQ(dos_far_alloc(256), nullptr);
}

}  // namespace
