// Names in the current directory resolve from the remembered directory:
// they must come out exactly as the full walk from the drive's root makes
// them (confinement of links, ".." at the root, 8.3 cuts, missing names),
// and what the process changes itself (a removed directory, a deleted link,
// a rename, another current directory) must never be answered from an old
// memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos/dos_context.h"
#include "platform/dos_attr.h"
#include "platform/dos_dir.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos/dos_path.h"
#include "tests/unit/dos_host_files.h"

namespace {

using dostest::host_exists;
using dostest::on_c;
using dostest::put;

class DirMemo : public ::testing::Test {
 protected:
  void mk(const std::string& rel) { ASSERT_EQ(::mkdir(on_c(m, rel).c_str(), 0755), 0) << rel; }
  void link(const std::string& to, const std::string& rel) {
    ASSERT_EQ(::symlink(to.c_str(), on_c(m, rel).c_str()), 0) << rel;
  }
  TestMachine m;
};

// Every field of two resolutions.
void expect_same(const pc::DosResolved& a, const pc::DosResolved& b, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.drive, b.drive);
  EXPECT_EQ(a.dos, b.dos);
  EXPECT_EQ(a.dos_dir, b.dos_dir);
  EXPECT_EQ(a.root, b.root);
  EXPECT_EQ(a.parent, b.parent);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.entry, b.entry);
  EXPECT_EQ(a.target, b.target);
  EXPECT_EQ(a.is_root, b.is_root);
  EXPECT_EQ(a.exists, b.exists);
  EXPECT_EQ(a.is_dir, b.is_dir);
  EXPECT_EQ(a.is_link, b.is_link);
  EXPECT_EQ(a.name_valid, b.name_valid);
}

TEST_F(DirMemo, NamesHereResolveAsTheFullWalkDoes) {
  mk("Old");
  mk("Old/Sub");
  mk("Other");
  ::mkdir(m.host("outside").c_str(), 0755);
  put(m.host("outside/secret.txt"), "secret");
  put(on_c(m, "Old/File.txt"), "f");
  put(on_c(m, "Old/verylongname.txt"), "long");
  put(on_c(m, "Other/THERE.TXT"), "t");
  link(m.host("outside/secret.txt"), "Old/OUT.LNK");  // leads out of the drive
  link(on_c(m, "Other"), "Old/INSIDE");                // a directory inside it
  link(on_c(m, "Other/THERE.TXT"), "Old/THERE.LNK");
  link(on_c(m, "nowhere"), "Old/DANGLE");

  const char* names[] = {"file.txt", "FILE.TXT", "sub", "verylong.txt", "verylongname.txt", "out.lnk", "inside",
                         "there.lnk", "dangle", "missing.txt", "a*b", "...", ".", ".."};
  for (const char* cwd : {"C:\\OLD", "C:\\OLD\\SUB", "C:\\", "C:\\OLD\\INSIDE"}) {
    ASSERT_EQ(dos_chdir(cwd), 0) << cwd;
    char here[80];
    ASSERT_NE(dos_getcwd(here, sizeof here), nullptr);
    for (const char* name : names) {
      // The full walk: the same name as an absolute path, which never uses
      // the memory of the current directory.
      std::string full = std::string(here);
      std::string n = name;
      if (n == "..") {
        size_t cut = full.rfind('\\');
        full = full.substr(0, cut <= 2 ? 3 : cut);
      } else if (!n.empty() && n != ".") {
        full += (full.back() == '\\' ? "" : "\\") + n;
      }
      for (int round = 0; round < 2; round++) {  // the second from a warm memory
        pc::DosResolved near, far;
        int e1 = 0, e2 = 0;
        bool ok1 = pc::dos_resolve(name, near, e1), ok2 = pc::dos_resolve(full.c_str(), far, e2);
        ASSERT_EQ(ok1, ok2) << cwd << " " << name;
        if (ok1) expect_same(near, far, std::string(cwd) + " " + name + " / " + full);
        else EXPECT_EQ(e1, e2) << cwd << " " << name;
      }
    }
  }
  // A link out of the drive gives no target from here either.
  ASSERT_EQ(dos_chdir("C:\\OLD"), 0);
  pc::DosResolved r;
  int err = 0;
  ASSERT_TRUE(pc::dos_resolve("OUT.LNK", r, err));
  EXPECT_TRUE(r.is_link);
  EXPECT_EQ(r.target, "");
  // ".." at the root stays at the root.
  ASSERT_EQ(dos_chdir("C:\\"), 0);
  ASSERT_TRUE(pc::dos_resolve("..", r, err));
  EXPECT_TRUE(r.is_root);
}

TEST_F(DirMemo, WhatTheProcessChangesIsNeverAnsweredFromMemory) {
  mk("A");
  mk("A/B");
  mk("ELSE");
  put(on_c(m, "A/B/IN_B.TXT"), "b");
  put(on_c(m, "ELSE/IN_ELSE.TXT"), "e");
  char buf[80];

  // A directory removed and made again: the new one is seen.
  ASSERT_EQ(dos_chdir("C:\\A\\B"), 0);
  EXPECT_TRUE(dos_exists("IN_B.TXT"));
  ASSERT_EQ(dos_chdir(".."), 0);
  ASSERT_EQ(dos_delete("B\\IN_B.TXT"), 0);
  ASSERT_EQ(dos_rmdir("B"), 0);
  EXPECT_EQ(dos_chdir("B"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  link(on_c(m, "ELSE"), "A/B");  // now a link to another directory
  ASSERT_EQ(dos_chdir("B"), 0);
  EXPECT_TRUE(dos_exists("IN_ELSE.TXT"));
  EXPECT_FALSE(dos_exists("IN_B.TXT"));

  // A directory removed by its name here, as a walk removes what it
  // emptied, and made again on the host: a current directory set to it
  // behind the services' back finds the new one's entries.
  mk("A/R");
  put(on_c(m, "A/R/OLD.TXT"), "o");
  ASSERT_EQ(dos_chdir("C:\\A\\R"), 0);
  ASSERT_EQ(dos_chdir(".."), 0);
  ASSERT_EQ(dos_delete("R\\OLD.TXT"), 0);
  ASSERT_EQ(dos_rmdir("R"), 0);
  mk("A/R");
  put(on_c(m, "A/R/NEW.TXT"), "n");
  std::strcpy(m.st()->cwd[2], "\\A\\R");
  EXPECT_TRUE(dos_exists("NEW.TXT"));
  ASSERT_EQ(dos_chdir("\\A"), 0);
  // ... and no descriptor of a removed directory stays open (it would keep
  // the directory's inode on the disk).
  auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  ASSERT_EQ(dos_delete("R\\NEW.TXT"), 0);
  ASSERT_EQ(dos_rmdir("R"), 0);
  auto before = open_descriptors();
  for (const char* sub : {"R1", "R2", "R3"}) {
    ASSERT_EQ(dos_mkdir(sub), 0);
    ASSERT_EQ(dos_chdir(sub), 0);
    ASSERT_EQ(dos_chdir(".."), 0);
    ASSERT_EQ(dos_rmdir(sub), 0);
  }
  EXPECT_EQ(open_descriptors(), before);

  // A link deleted: the directory it stood for is no longer reached by it.
  ASSERT_EQ(dos_chdir("\\A"), 0);
  ASSERT_EQ(dos_delete("B"), 0);
  EXPECT_TRUE(host_exists(on_c(m, "ELSE/IN_ELSE.TXT")));
  EXPECT_EQ(dos_chdir("B"), -1);

  // A link that was a current directory, deleted and replaced by a real
  // directory: ".." from below it reaches the real one.
  mk("ELSE/D");
  link(on_c(m, "ELSE"), "A/L");
  ASSERT_EQ(dos_chdir("C:\\A\\L"), 0);
  ASSERT_EQ(dos_chdir("D"), 0);
  ASSERT_EQ(dos_chdir("\\"), 0);
  ASSERT_EQ(dos_delete("C:\\A\\L"), 0);
  mk("A/L");
  mk("A/L/D");
  put(on_c(m, "A/L/REAL.TXT"), "r");
  ASSERT_EQ(dos_chdir("C:\\A\\L\\D"), 0);
  ASSERT_EQ(dos_chdir(".."), 0);
  EXPECT_TRUE(dos_exists("REAL.TXT"));
  EXPECT_FALSE(dos_exists("IN_ELSE.TXT"));

  // A renamed directory: the old names below it are gone, the new ones work.
  mk("A/C");
  put(on_c(m, "A/C/IN_C.TXT"), "c");
  ASSERT_EQ(dos_chdir("C:\\A\\C"), 0);
  EXPECT_TRUE(dos_exists("IN_C.TXT"));
  ASSERT_EQ(dos_chdir("\\"), 0);
  ASSERT_EQ(dos_rename("A", "Z"), 0);
  EXPECT_EQ(dos_chdir("C:\\A\\C"), -1);
  ASSERT_EQ(dos_chdir("C:\\Z\\C"), 0);
  EXPECT_TRUE(dos_exists("IN_C.TXT"));
  ASSERT_EQ(dos_chdir(".."), 0);
  EXPECT_STREQ(dos_getcwd(buf, sizeof buf), "C:\\Z");

  // The current directory set behind the services' back (as a child
  // program's change arrives through the machine state) is the one used.
  std::strcpy(m.st()->cwd[2], "\\ELSE");
  EXPECT_TRUE(dos_exists("IN_ELSE.TXT"));
  EXPECT_FALSE(dos_exists("IN_C.TXT"));
}

// Deleting, removing a directory and setting attributes by a name of the
// current directory takes a short way; every kind of entry must come out as it does by the full
// path: the same result, the same error, the same host entries left.
TEST_F(DirMemo, ShortWaysForNamesHereMatchTheFullPath) {
  ::mkdir(m.host("outside").c_str(), 0755);
  put(m.host("outside/secret.txt"), "secret");
  mk("ELSE");
  put(on_c(m, "ELSE/T.TXT"), "t");
  // The same entries in HERE (used by their names from inside) and in FAR
  // (used by full paths).
  auto make = [&](const std::string& d) {
    mk(d);
    put(on_c(m, d + "/FILE.TXT"), "f");
    put(on_c(m, d + "/RO.TXT"), "r");
    put(on_c(m, d + "/lower.txt"), "l");
    put(on_c(m, d + "/Mixed.Txt"), "m");
    mk(d + "/DIR");
    mk(d + "/RODIR");
    mk(d + "/FULL");
    put(on_c(m, d + "/FULL/X"), "x");
    mk(d + "/lowdir");
    link(on_c(m, "ELSE/T.TXT"), d + "/LINK");
    link(on_c(m, "ELSE"), d + "/DLINK");
    link(m.host("outside/secret.txt"), d + "/OUT");
    link(on_c(m, "nowhere"), d + "/DANGLE");
    ASSERT_EQ(dos_set_attributes(("C:\\" + d + "\\RO.TXT").c_str(), DOS_A_RDONLY), 0);
    ASSERT_EQ(dos_set_attributes(("C:\\" + d + "\\RODIR").c_str(), DOS_A_RDONLY), 0);
  };
  const char* names[] = {"file.txt", "RO.TXT", "LOWER.TXT", "mixed.txt", "dir", "RODIR", "FULL", "LINK",
                         "DLINK", "OUT", "DANGLE", "NONE.TXT", "A*.TXT", "RO.TXTX", "LOWDIR"};
  const int attribute_sets[] = {DOS_A_NORMAL, DOS_A_HIDDEN | DOS_A_ARCH, DOS_A_DIREC};
  for (bool by_path : {false, true}) {  // with the kernel's *xattrat calls, and without
    SCOPED_TRACE(by_path ? "attributes by path" : "attributes by directory");
    make("HERE");
    make("FAR");
    pc::dos_ctx().xattr_at = by_path ? -1 : 0;
    ASSERT_EQ(dos_chdir("C:\\HERE"), 0);
    for (const char* name : names) {
      std::string full = std::string("C:\\FAR\\") + name;
      for (int a : attribute_sets) {
        int r1 = dos_set_attributes(name, a), e1 = dos_errno();
        int r2 = dos_set_attributes(full.c_str(), a), e2 = dos_errno();
        EXPECT_EQ(r1, r2) << "set " << name << " " << a;
        if (r1 != 0) {
          EXPECT_EQ(e1, e2) << "set " << name << " " << a;
        }
        EXPECT_EQ(dos_get_attributes(name), dos_get_attributes(full.c_str())) << name;
      }
      ASSERT_EQ(dos_set_attributes(("C:\\FAR\\" + std::string(name)).c_str(), DOS_A_RDONLY) == 0,
                dos_set_attributes(name, DOS_A_RDONLY) == 0)
          << name;
      for (int round = 0; round < 2; round++) {  // read-only first, then plain
        int r1 = dos_delete(name), e1 = dos_errno();
        int r2 = dos_delete(full.c_str()), e2 = dos_errno();
        EXPECT_EQ(r1, r2) << "delete " << name << " round " << round;
        if (r1 != 0) {
          EXPECT_EQ(e1, e2) << "delete " << name << " round " << round;
        }
        dos_set_attributes(name, DOS_A_NORMAL);
        dos_set_attributes(full.c_str(), DOS_A_NORMAL);
      }
      int r1 = dos_rmdir(name), e1 = dos_errno();
      int r2 = dos_rmdir(full.c_str()), e2 = dos_errno();
      EXPECT_EQ(r1, r2) << "rmdir " << name;
      if (r1 != 0) {
        EXPECT_EQ(e1, e2) << "rmdir " << name;
      }
    }
    for (const char* left :
         {"lower.txt", "Mixed.Txt", "DIR", "RODIR", "FULL/X", "LINK", "DLINK", "OUT", "DANGLE", "lowdir", "FULL"})
      EXPECT_EQ(host_exists(on_c(m, std::string("HERE/") + left)), host_exists(on_c(m, std::string("FAR/") + left)))
          << left;
    EXPECT_TRUE(host_exists(m.host("outside/secret.txt")));
    EXPECT_TRUE(host_exists(on_c(m, "ELSE/T.TXT")));
    ASSERT_EQ(dos_chdir("\\"), 0);
    std::error_code ec;
    std::filesystem::remove_all(on_c(m, "HERE"), ec);
    std::filesystem::remove_all(on_c(m, "FAR"), ec);
  }
  pc::dos_ctx().xattr_at = 0;
}

// A delete right after setting the attributes of the same name decides on
// what was stored without reading it back; whatever changed the entry in
// between (its attributes by another spelling, a rename and a new file of
// the name) is what the delete decides on.
TEST_F(DirMemo, ADeleteAfterSettingAttributesDecidesOnTheEntryAsItIsNow) {
  const struct {
    const char* name;
    int stored;                     // set by the name, from inside the directory
    std::function<void()> between;  // then this
    bool deleted;
  } cases[] = {
      {"stored normal", DOS_A_NORMAL, [] {}, true},
      {"stored read-only", DOS_A_RDONLY, [] {}, false},
      {"read-only by the full path since", DOS_A_NORMAL,
       [] { ASSERT_EQ(dos_set_attributes("C:\\W\\F.TXT", DOS_A_RDONLY), 0); }, false},
      {"renamed, and a new file of the name", DOS_A_RDONLY,
       [] {
         ASSERT_EQ(dos_rename("F.TXT", "G.TXT"), 0);
         int h = dos_create("F.TXT");
         ASSERT_GE(h, 0);
         dos_close(h);
       },
       true},
  };
  mk("W");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    std::filesystem::remove(on_c(m, "W/G.TXT"), ec);
    put(on_c(m, "W/F.TXT"), "f");
    ASSERT_EQ(dos_chdir("C:\\W"), 0);
    ASSERT_EQ(dos_set_attributes("F.TXT", c.stored), 0);
    c.between();
    EXPECT_EQ(dos_delete("F.TXT") == 0, c.deleted);
    EXPECT_EQ(host_exists(on_c(m, "W/F.TXT")), !c.deleted);
    if (!c.deleted) {
      EXPECT_EQ(dos_errno(), DOS_EACCES);
    }
    dos_set_attributes("F.TXT", DOS_A_NORMAL);
    dos_delete("F.TXT");
    ASSERT_EQ(dos_chdir("\\"), 0);
  }
}

}  // namespace
