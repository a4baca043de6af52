// DOS path resolution: drives, current directories, "." and "..", the root
// as a floor, names without case, 8.3 cuts, invisible long names and
// confinement of symbolic links to the drive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/dos_error.h"
#include "platform/dos/dos_path.h"
#include "tests/unit/dos_host_files.h"

namespace {

using dostest::put;

// These tests lay out two drives on the host with mixed-case, long and linked names, make C:\DIST
// the current directory, and let dos_resolve turn DOS paths into a host target and a normalized
// DOS spelling. Failures come back as false with the code in err. dos_host_path_of is checked as
// the narrower call that accepts existing files only. The DosNames tests need no machine, since
// they cover the rules for single names on which the path cases depend.
class DosPath : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(m.host("drives/c/Dist").c_str(), 0755);
    mkdir(m.host("drives/c/Dist/sub").c_str(), 0755);
    mkdir(m.host("drives/d").c_str(), 0755);
    mkdir(m.host("outside").c_str(), 0755);
    put(m.host("drives/c/ROOT.TXT"), "root");
    put(m.host("drives/c/Dist/Gremp4.exe"), "controller");
    put(m.host("drives/c/Dist/sub/deep.txt"), "deep");
    put(m.host("drives/c/verylongname.txt"), "long");
    put(m.host("drives/d/D.TXT"), "d");
    put(m.host("outside/secret.txt"), "secret");
    // This link leads two levels up and out of the drive, while the next one stays inside it. Only
    // the second may be followed.
    symlink("../../outside", m.host("drives/c/out").c_str());
    symlink("Dist/sub", m.host("drives/c/insub").c_str());
    pc::MachineState* st = m.st();
    // Drives count from 0 for A, so 2 is C and 3 is D. Each has its own current directory, which
    // is where "C:" and "D:d.txt" start.
    st->current_drive = 2;
    // The directory is stored in upper case although the host has "Dist", so even relative paths
    // depend on matching names without case.
    std::strcpy(st->cwd[2], "\\DIST");
    std::strcpy(st->cwd[3], "\\");
  }
  // Only the drive directory goes through realpath; the rest is appended unchanged. That lets it
  // describe files that do not exist yet and links that must stay unresolved.
  std::string c(const std::string& rel) { return real(m.host("drives/c")) + (rel.empty() ? "" : "/" + rel); }
  // The resolver's paths are compared as strings, so a link above the test directory has to be
  // resolved on this side too. A path that does not exist gives an empty string.
  static std::string real(const std::string& p) {
    char buf[4096];
    return realpath(p.c_str(), buf) ? buf : "";
  }
  TestMachine m;
};

// With exists false the path still resolves: target is then the host path that a new file would
// get.
struct Case {
  const char* path;
  bool exists;
  const char* target;  // under drives/c unless it starts with "d:"
  const char* dos;
};

TEST_F(DosPath, ResolvesExistingAndNewNames) {
  const Case cases[] = {
      {"C:\\ROOT.TXT", true, "ROOT.TXT", "C:\\ROOT.TXT"},
      {"c:/root.txt", true, "ROOT.TXT", "C:\\ROOT.TXT"},
      {"gremp4.exe", true, "Dist/Gremp4.exe", "C:\\DIST\\GREMP4.EXE"},
      {"SUB\\DEEP.TXT", true, "Dist/sub/deep.txt", "C:\\DIST\\SUB\\DEEP.TXT"},
      {"sub/./deep.txt", true, "Dist/sub/deep.txt", "C:\\DIST\\SUB\\DEEP.TXT"},
      {"..\\root.txt", true, "ROOT.TXT", "C:\\ROOT.TXT"},
      {"..\\..\\..\\ROOT.TXT", true, "ROOT.TXT", "C:\\ROOT.TXT"},
      {"C:\\..\\..\\DIST\\SUB\\..\\GREMP4.EXE", true, "Dist/Gremp4.exe", "C:\\DIST\\GREMP4.EXE"},
      {"\\", true, "", "C:\\"},
      {"C:", true, "Dist", "C:\\DIST"},
      {"C:\\DIST\\", true, "Dist", "C:\\DIST"},
      {"D:d.txt", true, "d:D.TXT", "D:\\D.TXT"},
      // a name longer than 8.3 is cut before it is looked up
      {"C:\\DIST\\gremp4.executable", true, "Dist/Gremp4.exe", "C:\\DIST\\GREMP4.EXE"},
      // new names are upper case, as DOS stores them, cut to 8.3
      {"new.txt", false, "Dist/NEW.TXT", "C:\\DIST\\NEW.TXT"},
      {"C:\\DIST\\LongFileName.Text", false, "Dist/LONGFILE.TEX", "C:\\DIST\\LONGFILE.TEX"},
      // a host name that is no 8.3 name is there by its short name only
      {"C:\\verylongname.txt", false, "VERYLONG.TXT", "C:\\VERYLONG.TXT"},
      {"C:\\verylo~1.txt", true, "verylongname.txt", "C:\\VERYLO~1.TXT"},
      {"C:\\VERYLO~2.TXT", false, "VERYLO~2.TXT", "C:\\VERYLO~2.TXT"},
      // symbolic links inside the drive are followed
      {"C:\\INSUB\\DEEP.TXT", true, "Dist/sub/deep.txt", "C:\\INSUB\\DEEP.TXT"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    pc::DosResolved r;
    int err = 0;
    // Success means that the directory part was found; whether the last name is there is told by
    // r.exists alone.
    ASSERT_TRUE(pc::dos_resolve(k.path, r, err)) << err;
    EXPECT_EQ(r.exists, k.exists);
    std::string t = k.target;
    // The prefix selects drive D: "d:D.TXT" becomes D.TXT under drives/d. An empty target stands
    // for the root of C, which has no trailing slash.
    std::string want = t.rfind("d:", 0) == 0 ? real(m.host("drives/d")) + "/" + t.substr(2) : c(t);
    EXPECT_EQ(r.target, want);
    EXPECT_EQ(r.dos, k.dos);
  }
}

// A plain file used as a directory counts as a missing path, as does a drive that is not there.
// Only the empty path gives DOS_ENOENT.
TEST_F(DosPath, MissingDirectoriesAndDrivesFail) {
  const struct {
    const char* path;
    int err;
  } cases[] = {
      {"C:\\NODIR\\X.TXT", DOS_ENOPATH}, {"C:\\ROOT.TXT\\X", DOS_ENOPATH},
      {"Q:\\X.TXT", DOS_ENOPATH},        {"A:X.TXT", DOS_ENOPATH},
      {"C:\\OUT\\SECRET.TXT", DOS_ENOPATH},  // a link out of the drive is no directory
      {"", DOS_ENOENT},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    pc::DosResolved r;
    int err = 0;
    EXPECT_FALSE(pc::dos_resolve(k.path, r, err));
    EXPECT_EQ(err, k.err);
  }
}

TEST_F(DosPath, LinkOutOfTheDriveIsAnEntryWithoutTarget) {
  symlink(m.host("outside/secret.txt").c_str(), m.host("drives/c/SECRET.LNK").c_str());
  pc::DosResolved r;
  int err = 0;
  ASSERT_TRUE(pc::dos_resolve("C:\\secret.lnk", r, err));
  EXPECT_TRUE(r.exists);
  EXPECT_TRUE(r.is_link);
  // The empty target marks a link that may not be followed, while entry still gives the link's own
  // host path, which is what a rename or delete of the link needs.
  EXPECT_EQ(r.target, "");
  EXPECT_EQ(r.entry, c("SECRET.LNK"));
  std::string host;
  EXPECT_FALSE(pc::dos_host_path_of("C:\\SECRET.LNK", host, err));
  EXPECT_EQ(err, DOS_ENOENT);
}

TEST_F(DosPath, HostPathOfExistingFilesOnly) {
  std::string host;
  int err = 0;
  ASSERT_TRUE(pc::dos_host_path_of("C:\\dist\\GREMP4.EXE", host, err));
  EXPECT_EQ(host, c("Dist/Gremp4.exe"));
  // The directory resolves but is no file, so the error is DOS_EACCES, unlike the missing name
  // below.
  EXPECT_FALSE(pc::dos_host_path_of("C:\\DIST", host, err));
  EXPECT_EQ(err, DOS_EACCES);
  EXPECT_FALSE(pc::dos_host_path_of("C:\\DIST\\NONE.EXE", host, err));
  EXPECT_EQ(err, DOS_ENOENT);
}

TEST_F(DosPath, NamesFoldingTogetherResolveToTheSameHostEntry) {
  // On a host that distinguishes case these are two separate files, but DOS can only name one of
  // them. All three spellings must agree on the name.
  put(m.host("drives/c/a.txt"), "lower");
  put(m.host("drives/c/A.TXT"), "upper");
  for (const char* p : {"C:\\a.txt", "C:\\A.TXT", "C:\\a.TXT"}) {
    pc::DosResolved r;
    int err = 0;
    ASSERT_TRUE(pc::dos_resolve(p, r, err));
    EXPECT_EQ(r.name, "A.TXT") << p;
  }
}

// Files and directories put into a drive from the host under long names:
// reachable by their short names, also on the way to a deeper file, and
// never in place of a real name.
TEST_F(DosPath, LongHostNamesAreReachedByTheirShortNames) {
  // The space is dropped and six letters are kept before the number, so this becomes MYDOCU~1, and
  // the letter inside it LETTER~1.TXT.
  mkdir(m.host("drives/c/My Documents").c_str(), 0755);
  put(m.host("drives/c/My Documents/letter to bob.txt"), "dear bob");
  // The real name keeps LONGFI~1.TXT for itself. The two long names below shorten to the same six
  // letters and therefore move on to ~2 and ~3.
  put(m.host("drives/c/Dist/LONGFI~1.TXT"), "real");  // a real name that looks like a short one
  put(m.host("drives/c/Dist/long file one.txt"), "one");
  put(m.host("drives/c/Dist/long file two.txt"), "two");
  const struct {
    const char* path;
    const char* target;
    const char* dos;
  } cases[] = {
      {"C:\\MYDOCU~1\\LETTER~1.TXT", "My Documents/letter to bob.txt", "C:\\MYDOCU~1\\LETTER~1.TXT"},
      {"C:\\mydocu~1", "My Documents", "C:\\MYDOCU~1"},
      {"C:\\DIST\\LONGFI~1.TXT", "Dist/LONGFI~1.TXT", "C:\\DIST\\LONGFI~1.TXT"},
      {"C:\\DIST\\LONGFI~2.TXT", "Dist/long file one.txt", "C:\\DIST\\LONGFI~2.TXT"},
      {"C:\\DIST\\LONGFI~3.TXT", "Dist/long file two.txt", "C:\\DIST\\LONGFI~3.TXT"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    pc::DosResolved r;
    int err = 0;
    ASSERT_TRUE(pc::dos_resolve(k.path, r, err)) << err;
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.target, c(k.target));
    EXPECT_EQ(r.dos, k.dos);
  }
  std::string host;
  int err = 0;
  // The short names must also work in this call, for the directory as well as for the file.
  ASSERT_TRUE(pc::dos_host_path_of("C:\\MYDOCU~1\\LETTER~1.TXT", host, err));
  EXPECT_EQ(host, c("My Documents/letter to bob.txt"));
}

// Valid means one to eight characters, optionally followed by a dot and one to three more. Lower
// case passes, but a trailing dot, a second dot, a space, wildcards and bytes outside ASCII do
// not.
TEST(DosNames, ValidEightThreeNames) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"A", true},           {"GREMP4.EXE", true},  {"gremp4.exe", true},  {"12345678.123", true},
      {"CONFIG.$$$", true},  {"A~1.TXT", true},     {"123456789", false},  {"A.1234", false},
      {"A.B.C", false},      {".PROFILE", false},   {"A.", false},         {"", false},
      {"A B.TXT", false},    {"A*.TXT", false},     {"A?.TXT", false},     {"A+B", false},
      {"A[1]", false},       {"\xc3\xa9t\xc3\xa9", false},
  };
  for (const auto& k : cases) EXPECT_EQ(pc::dos_name_valid(k.name), k.valid) << k.name;
}

// Base and extension are cut separately, to eight and three characters. A second dot ends the
// name, so "a.b.c" gives "a.b", and a dot with nothing after it is dropped.
TEST(DosNames, CutToEightThreeKeepingCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"LongFileName.Text", "LongFile.Tex"}, {"short.c", "short.c"}, {"abcdefghij", "abcdefgh"},
      {"a.b.c", "a.b"},                      {"name.", "name"},      {"x.toolong", "x.too"},
  };
  for (const auto& k : cases) EXPECT_EQ(pc::dos_name_cut(k.in), k.out) << k.in;
  EXPECT_TRUE(pc::dos_name_equal("gremp4.exe", "GREMP4.EXE"));
  // Both names are cut before they are compared: "longfilename.txt" becomes "longfile.txt", which
  // then matches without case.
  EXPECT_TRUE(pc::dos_name_equal("longfilename.txt", "LONGFILE.TXT"));
  EXPECT_FALSE(pc::dos_name_equal("GREMP4.EXE", "GREMP3.EXE"));
  // only a-z fold: other bytes compare as they are
  EXPECT_FALSE(pc::dos_name_equal("\x82.TXT", "\x90.TXT"));
}

}  // namespace
