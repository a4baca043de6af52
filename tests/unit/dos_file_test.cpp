// DOS file services: open errors, handles and their limit, size changes,
// attributes enforced even for root, delete and rename, confinement of
// symbolic links, and the fault injector.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_stream.h"
#include "tests/unit/dos_host_files.h"

namespace {

using dostest::get;
using dostest::host_exists;
using dostest::on_c;
using dostest::put;

// Each test gets a fresh TestMachine whose C drive is a host directory, calls the DOS functions by
// DOS path or handle, and then checks the result twice: through dos_errno and through put, get and
// host_exists, which bypass the DOS layer. The dos_ calls take no machine argument, so a
// TestMachine has to be alive before the first of them. The DosFault tests stay outside the
// fixture because their fault settings go in through the machine's constructor.
class DosFile : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(on_c(m, "DIR").c_str(), 0755);
    // Each digit equals its own offset, so later expectations can be read as positions: a byte
    // changed at offset 4 replaces the '4'.
    put(on_c(m, "DATA.BIN"), "0123456789");
  }
  TestMachine m;
};

// A missing last name gives DOS_ENOENT, while a missing directory on the way gives DOS_ENOPATH.
// Directories, the root included, are refused with DOS_EACCES. The last case uses a file that
// exists, so only the access value 3 can cause its error.
TEST_F(DosFile, OpenRefusals) {
  const struct {
    const char* path;
    int access;
    int err;
  } cases[] = {
      {"C:\\NONE.BIN", DOS_O_RDONLY, DOS_ENOENT},
      {"C:\\NODIR\\DATA.BIN", DOS_O_RDONLY, DOS_ENOPATH},
      {"C:\\DIR", DOS_O_RDONLY, DOS_EACCES},
      {"C:\\", DOS_O_RDONLY, DOS_EACCES},
      {"C:\\DATA.BIN", 3, DOS_EINVACC},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(dos_open(k.path, k.access), -1);
    EXPECT_EQ(dos_errno(), k.err);
  }
}

// Fifteen opens give handles 5 to 19, in order. Files and streams draw on the same supply, so the
// sixteenth request fails through either call.
TEST_F(DosFile, HandlesStartAtFiveAndRunOutAtTwenty) {
  std::vector<int> hs;
  for (int i = 0; i < 15; i++) {
    int h = dos_open("C:\\DATA.BIN", DOS_O_RDONLY);
    ASSERT_EQ(h, 5 + i);
    hs.push_back(h);
  }
  EXPECT_EQ(dos_open("C:\\DATA.BIN", DOS_O_RDONLY), -1);
  EXPECT_EQ(dos_errno(), DOS_EMFILE);
  EXPECT_EQ(dos_fopen("C:\\DATA.BIN", "rb"), nullptr);  // streams need handles too
  EXPECT_EQ(dos_errno(), DOS_EMFILE);
  // This frees handle 8 in the middle of the range, and the next open must return that same 8. The
  // list then names fifteen open handles again, so the loop below can close each one exactly once.
  EXPECT_EQ(dos_close(hs[3]), 0);
  EXPECT_EQ(dos_open("C:\\DATA.BIN", DOS_O_RDONLY), hs[3]);
  for (int h : hs) EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(dos_close(hs[0]), -1);
  EXPECT_EQ(dos_errno(), DOS_EBADF);
  char b;
  // Handle 0 lies below the first file handle, and reading it is refused just like a closed
  // handle.
  EXPECT_EQ(dos_read(0, &b, 1), -1);
  EXPECT_EQ(dos_errno(), DOS_EBADF);
}

TEST_F(DosFile, SetSizeCutsOrExtendsWithZerosAndKeepsThePosition) {
  const struct {
    long size;
    // A std::string is needed here because the extended case ends in four zero bytes, which a C
    // string comparison would not see.
    std::string bytes;
  } cases[] = {
      {4, "0123"},
      {14, std::string("0123456789") + std::string(4, '\0')},
      {10, "0123456789"},
      {0, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.size);
    // Every case starts again from ten bytes, because the case before it left the file at another
    // size.
    put(on_c(m, "DATA.BIN"), "0123456789");
    int h = dos_open("C:\\data.bin", DOS_O_RDWR);
    ASSERT_GE(h, 5);
    ASSERT_EQ(dos_seek(h, 3, DOS_SEEK_SET), 3);
    ASSERT_EQ(dos_set_size(h, k.size), 0);
    // The position stays at 3 even when the file was cut to 0 bytes, so it can lie beyond the end.
    // Asking for the position with a zero move does not disturb it.
    EXPECT_EQ(dos_seek(h, 0, DOS_SEEK_CUR), 3);
    EXPECT_EQ(dos_file_length(h), k.size);
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(get(on_c(m, "DATA.BIN")), k.bytes);
  }
  // The last case left the file empty, so size 2 would be an extension. The refusal comes from the
  // read-only handle, not from the file's attributes.
  int h = dos_open("C:\\DATA.BIN", DOS_O_RDONLY);
  EXPECT_EQ(dos_set_size(h, 2), -1);  // needs write access
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  dos_close(h);
}

TEST_F(DosFile, ReadWriteSeekThroughHandles) {
  int h = dos_create("C:\\DIR\\New.Dat");
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos_write(h, "hello world", 11), 11);
  // The file has 11 bytes, so 5 back from the end is offset 6, where "world" starts.
  EXPECT_EQ(dos_seek(h, -5, DOS_SEEK_END), 6);
  char buf[16] = {};
  // Sixteen bytes are asked for and five are left, so the count is short without being an error.
  // The zeroed buffer supplies the terminator for the string comparison.
  EXPECT_EQ(dos_read(h, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "world");
  // At the end of the file a read returns 0; -1 is kept for errors.
  EXPECT_EQ(dos_read(h, buf, sizeof buf), 0);
  EXPECT_EQ(dos_seek(h, -1, DOS_SEEK_SET), -1);
  EXPECT_EQ(dos_errno(), DOS_EINVAL);
  EXPECT_EQ(dos_close(h), 0);
  EXPECT_EQ(get(on_c(m, "DIR/NEW.DAT")), "hello world");  // upper case, as DOS stores names
  EXPECT_FALSE(host_exists(on_c(m, "DIR/New.Dat")));
  // creating again empties it
  h = dos_create("c:\\dir\\NEW.DAT");
  dos_close(h);
  EXPECT_EQ(get(on_c(m, "DIR/NEW.DAT")), "");
  // A wildcard cannot be part of a new name, and the error is DOS_ENOPATH even though the
  // directory exists.
  EXPECT_EQ(dos_create("C:\\BAD*.DAT"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  h = dos_open("C:\\DATA.BIN", DOS_O_RDONLY);
  EXPECT_EQ(dos_write(h, "x", 1), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  dos_close(h);
}

TEST_F(DosFile, DefaultAttributes) {
  // The file was put there from the host and never had attributes set, so it reads as plain
  // archive.
  EXPECT_EQ(dos_get_attributes("C:\\DATA.BIN"), DOS_A_ARCH);
  EXPECT_EQ(dos_get_attributes("C:\\DIR"), DOS_A_DIREC);
  EXPECT_EQ(dos_get_attributes("C:\\"), DOS_A_DIREC);
  EXPECT_EQ(dos_get_attributes("C:\\NONE"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOENT);
}

TEST_F(DosFile, AttributesAreKeptAndTheDirectoryBitIsNotTheProgramsToChange) {
  const int hs = DOS_A_HIDDEN | DOS_A_SYSTEM;
  ASSERT_EQ(dos_set_attributes("C:\\DATA.BIN", hs), 0);
  EXPECT_EQ(dos_get_attributes("c:\\data.bin"), hs);
  ASSERT_EQ(dos_set_attributes("C:\\DIR", DOS_A_HIDDEN), 0);
  // The directory bit is added on reading although only the hidden bit was set.
  EXPECT_EQ(dos_get_attributes("C:\\DIR"), DOS_A_DIREC | DOS_A_HIDDEN);
  // Passing the directory bit is refused for a file and also for a real directory, where it would
  // change nothing. The check of DATA.BIN further down shows that a refused call leaves the
  // earlier attributes in place.
  EXPECT_EQ(dos_set_attributes("C:\\DATA.BIN", DOS_A_DIREC), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  EXPECT_EQ(dos_set_attributes("C:\\DIR", DOS_A_DIREC), -1);
  EXPECT_EQ(dos_get_attributes("C:\\DATA.BIN"), hs);
  // a file created over an old one is plain archive again
  dos_close(dos_create("C:\\DATA.BIN"));
  EXPECT_EQ(dos_get_attributes("C:\\DATA.BIN"), DOS_A_ARCH);
}

TEST_F(DosFile, ReadOnlyRefusesWritingAndDeletingEvenForRoot) {
  ASSERT_EQ(dos_set_attributes("C:\\DATA.BIN", DOS_A_RDONLY | DOS_A_ARCH), 0);
  // the host file itself stays writable: the layer enforces the attribute
  struct stat sb;
  ASSERT_EQ(stat(on_c(m, "DATA.BIN").c_str(), &sb), 0);
  ASSERT_TRUE(sb.st_mode & S_IWUSR);

  // The calls return either an int or a pointer, so each lambda reduces its own failure value to a
  // bool and one loop can check them all.
  const std::vector<std::pair<const char*, std::function<bool()>>> refused = {
      {"open write", [] { return dos_open("C:\\DATA.BIN", DOS_O_WRONLY) == -1; }},
      {"open read/write", [] { return dos_open("C:\\DATA.BIN", DOS_O_RDWR) == -1; }},
      {"create", [] { return dos_create("C:\\DATA.BIN") == -1; }},
      {"delete", [] { return dos_delete("C:\\DATA.BIN") == -1; }},
      {"fopen w", [] { return dos_fopen("C:\\DATA.BIN", "w") == nullptr; }},
      {"fopen wb", [] { return dos_fopen("C:\\DATA.BIN", "wb") == nullptr; }},
      {"fopen a", [] { return dos_fopen("C:\\DATA.BIN", "a") == nullptr; }},
      {"fopen r+b", [] { return dos_fopen("C:\\DATA.BIN", "r+b") == nullptr; }},
      {"fopen w+", [] { return dos_fopen("C:\\DATA.BIN", "w+") == nullptr; }},
      {"fopen a+b", [] { return dos_fopen("C:\\DATA.BIN", "a+b") == nullptr; }},
  };
  for (const auto& [what, refuse] : refused) {
    // Without this reset, DOS_EACCES left by the previous entry could satisfy the check for a call
    // that set no error.
    dos_set_errno(0);
    EXPECT_TRUE(refuse()) << what;
    EXPECT_EQ(dos_errno(), DOS_EACCES) << what;
    EXPECT_STREQ(dos_strerror(dos_errno()), "Permission denied");
  }
  // Create and the "w" modes empty a file, so intact bytes show that the refusal came before any
  // truncation.
  EXPECT_EQ(get(on_c(m, "DATA.BIN")), "0123456789");
  int h = dos_open("C:\\DATA.BIN", DOS_O_RDONLY);
  EXPECT_GE(h, 5);
  dos_close(h);
  DOSFILE* f = dos_fopen("C:\\DATA.BIN", "rb");
  ASSERT_NE(f, nullptr);
  dos_fclose(f);
  // clearing the bit allows it again
  ASSERT_EQ(dos_set_attributes("C:\\DATA.BIN", DOS_A_ARCH), 0);
  EXPECT_EQ(dos_delete("C:\\DATA.BIN"), 0);
  EXPECT_FALSE(host_exists(on_c(m, "DATA.BIN")));
}

TEST_F(DosFile, DeleteAndRename) {
  EXPECT_EQ(dos_exists("C:\\data.bin"), 1);
  EXPECT_EQ(dos_exists("C:\\DIR"), 1);
  EXPECT_EQ(dos_exists("C:\\NONE.BIN"), 0);
  EXPECT_EQ(dos_delete("C:\\NONE.BIN"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOENT);
  EXPECT_EQ(dos_delete("C:\\DIR"), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);

  put(on_c(m, "OTHER.BIN"), "other");
  EXPECT_EQ(dos_rename("C:\\DATA.BIN", "C:\\other.bin"), -1);  // the target exists
  EXPECT_EQ(dos_errno(), DOS_EACCES);
  EXPECT_EQ(dos_rename("C:\\NONE.BIN", "C:\\X.BIN"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOENT);
  // Drive D is made first, so that the refusal can only come from the two names being on different
  // drives.
  mkdir(m.host("drives/d").c_str(), 0755);
  EXPECT_EQ(dos_rename("C:\\DATA.BIN", "D:\\DATA.BIN"), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOTSAM);
  // This needs DATA.BIN to have survived the three refused renames. The new name is stored in
  // upper case in the target directory.
  ASSERT_EQ(dos_rename("C:\\data.bin", "C:\\DIR\\Moved.Bin"), 0);
  EXPECT_EQ(get(on_c(m, "DIR/MOVED.BIN")), "0123456789");
  EXPECT_FALSE(host_exists(on_c(m, "DATA.BIN")));
  EXPECT_EQ(get(on_c(m, "OTHER.BIN")), "other");
  EXPECT_EQ(dos_delete("C:\\DIR\\MOVED.BIN"), 0);
  EXPECT_FALSE(host_exists(on_c(m, "DIR/MOVED.BIN")));
}

// A file outside the drive, reachable on the host through links in the
// drive, is never read, written, changed or deleted through them.
TEST_F(DosFile, LinksOutOfTheDriveNeverReachTheirTarget) {
  std::string secret = m.host("secret.txt");
  put(secret, "secret");
  symlink(secret.c_str(), on_c(m, "SECRET.LNK").c_str());
  mkdir(m.host("outdir").c_str(), 0755);
  put(m.host("outdir/x.txt"), "x");
  // The link text is relative to drives/c, so two steps up lead to the machine's own host
  // directory, beside the drives. The other link is absolute, and both forms must be confined.
  symlink("../../outdir", on_c(m, "OUTDIR").c_str());

  EXPECT_EQ(dos_exists("C:\\SECRET.LNK"), 1);  // the entry is there
  // A link leading out gives DOS_ENOENT when it is the last name, and DOS_ENOPATH below when it
  // stands where a directory is needed.
  EXPECT_EQ(dos_open("C:\\SECRET.LNK", DOS_O_RDONLY), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOENT);
  EXPECT_EQ(dos_create("C:\\SECRET.LNK"), -1);
  EXPECT_EQ(dos_fopen("C:\\SECRET.LNK", "a"), nullptr);
  EXPECT_EQ(dos_set_attributes("C:\\SECRET.LNK", DOS_A_RDONLY), -1);
  EXPECT_EQ(dos_get_attributes("C:\\SECRET.LNK"), DOS_A_ARCH);
  EXPECT_EQ(dos_open("C:\\OUTDIR\\X.TXT", DOS_O_RDONLY), -1);
  EXPECT_EQ(dos_errno(), DOS_ENOPATH);
  EXPECT_EQ(dos_delete("C:\\OUTDIR\\X.TXT"), -1);
  EXPECT_EQ(dos_create("C:\\OUTDIR\\NEW.TXT"), -1);
  EXPECT_EQ(dos_rename("C:\\DATA.BIN", "C:\\OUTDIR\\DATA.BIN"), -1);

  // Rename and delete act on the directory entry itself, so they work even for a link whose target
  // is out of reach.
  ASSERT_EQ(dos_rename("C:\\SECRET.LNK", "C:\\S2.LNK"), 0);  // moves the link
  EXPECT_EQ(dos_delete("C:\\S2.LNK"), 0);
  EXPECT_FALSE(host_exists(on_c(m, "S2.LNK")));
  EXPECT_EQ(dos_delete("C:\\OUTDIR"), 0);  // the link goes, not the directory

  EXPECT_EQ(get(secret), "secret");
  // The attribute must not have been stored on the target by the refused dos_set_attributes above.
  EXPECT_EQ(getxattr(secret.c_str(), "user.dos.attrib", nullptr, 0), -1);
  EXPECT_EQ(get(m.host("outdir/x.txt")), "x");
  EXPECT_FALSE(host_exists(m.host("outdir/NEW.TXT")));
  EXPECT_FALSE(host_exists(m.host("outdir/DATA.BIN")));
}

TEST_F(DosFile, LinksInsideTheDriveReachTheirTarget) {
  symlink("DATA.BIN", on_c(m, "ALIAS.BIN").c_str());
  int h = dos_open("C:\\ALIAS.BIN", DOS_O_RDWR);
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos_write(h, "AB", 2), 2);
  dos_close(h);
  // Two bytes written through the alias at offset 0 replace "01" in the real file.
  EXPECT_EQ(get(on_c(m, "DATA.BIN")), "AB23456789");
  EXPECT_EQ(dos_delete("C:\\ALIAS.BIN"), 0);
  EXPECT_EQ(get(on_c(m, "DATA.BIN")), "AB23456789");
}

// Each case fails one kind of operation and proves that the host was not
// touched and that the next operation of that kind works again.
TEST(DosFault, InjectedFailuresLeaveTheHostAlone) {
  // An entry names the kind of operation, which one of that kind fails, counted from 1, and the
  // error it must give.
  struct Case {
    const char* op;
    int at;
    int error;
    std::function<int(TestMachine&)> run;  // result of the operation that is hit
    std::function<void(TestMachine&)> check;
  };
  const Case cases[] = {
      {"open", 1, DOS_EMFILE,
       [](TestMachine&) { return dos_open("C:\\DATA.BIN", DOS_O_RDONLY); },
       [](TestMachine&) {
         // The failed open must not have used up a handle, so this one still gets the first, 5.
         int h = dos_open("C:\\DATA.BIN", DOS_O_RDONLY);
         EXPECT_EQ(h, 5);
         dos_close(h);
       }},
      {"write", 2, DOS_ENOSPC,
       [](TestMachine&) {
         int h = dos_open("C:\\DATA.BIN", DOS_O_RDWR);
         EXPECT_EQ(dos_write(h, "AB", 2), 2);
         int r = dos_write(h, "CD", 2);
         // The failed write must not move the position: AB fills offsets 0 and 1, CD is lost, and
         // EF lands at 2 and 3, giving "ABEF456789".
         EXPECT_EQ(dos_write(h, "EF", 2), 2);
         dos_close(h);
         return r;
       },
       [](TestMachine& m) { EXPECT_EQ(get(on_c(m, "DATA.BIN")), "ABEF456789"); }},
      {"size", 1, DOS_EACCES,
       [](TestMachine&) {
         int h = dos_open("C:\\DATA.BIN", DOS_O_RDWR);
         int r = dos_set_size(h, 9999);
         dos_close(h);
         return r;
       },
       [](TestMachine& m) { EXPECT_EQ(get(on_c(m, "DATA.BIN")), "0123456789"); }},
      {"delete", 1, DOS_EACCES, [](TestMachine&) { return dos_delete("C:\\DATA.BIN"); },
       [](TestMachine& m) { EXPECT_TRUE(host_exists(on_c(m, "DATA.BIN"))); }},
      {"rename", 1, DOS_EACCES, [](TestMachine&) { return dos_rename("C:\\DATA.BIN", "C:\\B.BIN"); },
       [](TestMachine& m) { EXPECT_FALSE(host_exists(on_c(m, "B.BIN"))); }},
      {"attrib", 1, DOS_EACCES,
       [](TestMachine&) { return dos_set_attributes("C:\\DATA.BIN", DOS_A_RDONLY); },
       [](TestMachine&) { EXPECT_EQ(dos_get_attributes("C:\\DATA.BIN"), DOS_A_ARCH); }},
      {"seek", 2, DOS_EINVAL,
       [](TestMachine&) {
         // the stream's seek reaches the host every time, so it can fail
         DOSFILE* f = dos_fopen("C:\\DATA.BIN", "r+b");
         // Six back from the end of ten bytes is offset 4. The second, failing seek asks for the
         // same place, and the X then replaces the '4'.
         EXPECT_EQ(dos_fseek(f, -6, DOS_SEEK_END), 0);
         int r = dos_fseek(f, -6, DOS_SEEK_END);
         EXPECT_EQ(dos_ftell(f), 4);  // the failed seek left the position
         EXPECT_EQ(dos_fputc('X', f), 'X');
         dos_fclose(f);
         return r;
       },
       [](TestMachine& m) { EXPECT_EQ(get(on_c(m, "DATA.BIN")), "0123X56789"); }},
      {"read", 1, DOS_EACCES,
       [](TestMachine&) {
         DOSFILE* f = dos_fopen("C:\\DATA.BIN", "rb");
         int r = dos_fgetc(f);
         EXPECT_TRUE(dos_ferror(f));
         dos_fclose(f);
         return r;
       },
       [](TestMachine&) {}},
      {"exists", 1, DOS_EACCES, [](TestMachine&) { return dos_exists("C:\\DATA.BIN") ? 0 : -1; },
       [](TestMachine&) { EXPECT_EQ(dos_exists("C:\\DATA.BIN"), 1); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.op);
    // Faults are counted per machine, so each case needs its own. The file is put in place from
    // the host and does not use up a count.
    TestMachine m({std::string("faults.op=") + k.op, "faults.at=" + std::to_string(k.at),
                   "faults.error=" + std::to_string(k.error)});
    put(on_c(m, "DATA.BIN"), "0123456789");
    dos_set_errno(0);
    EXPECT_EQ(k.run(m), -1);
    // Some runs make further successful calls after the failure, so this also relies on success
    // leaving dos_errno alone. It must come before check, whose calls may set it.
    EXPECT_EQ(dos_errno(), k.error);
    k.check(m);
  }
}

TEST(DosFault, StreamCloseReportsAFailedFlush) {
  // Error 28 is the value of DOS_ENOSPC, which the test expects below. Opening for writing does
  // not count as a write, so the first one is the flush at close.
  TestMachine m({"faults.op=write", "faults.at=1", "faults.error=28"});
  DOSFILE* f = dos_fopen("C:\\OUT.TXT", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_GE(dos_fputs("lost\n", f), 0);  // buffered: nothing failed yet
  EXPECT_EQ(dos_fclose(f), DOS_EOF);
  EXPECT_EQ(dos_errno(), DOS_ENOSPC);
  EXPECT_STREQ(dos_strerror(dos_errno()), "No space left on device");
  EXPECT_EQ(get(on_c(m, "OUT.TXT")), "");
}

TEST(DosFault, CountZeroFailsEveryOperationFromTheNth) {
  TestMachine m({"faults.op=open", "faults.at=2", "faults.count=0"});
  put(on_c(m, "DATA.BIN"), "x");
  int h = dos_open("C:\\DATA.BIN", DOS_O_RDONLY);
  EXPECT_EQ(h, 5);
  // With count 0 the fault does not wear off: the first open succeeds, and the second, third and
  // fourth all fail.
  for (int i = 0; i < 3; i++) EXPECT_EQ(dos_open("C:\\DATA.BIN", DOS_O_RDONLY), -1);
  EXPECT_EQ(dos_errno(), DOS_EACCES);  // the default error
  dos_close(h);
}

}  // namespace
