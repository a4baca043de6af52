// DOS error texts and the translation of host errors.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "tests/unit/test_machine.h"

namespace {

// Checks the three duties of the DOS error module: a text for each code, the translation of host
// errors, and an error number kept per process. In the text table the codes that are left out
// matter as well, since gaps such as 14 and numbers outside the range must give "Unknown error",
// while 0 has a text of its own.
TEST(DosError, TextsOfTheDosLibrary) {
  const struct {
    int err;
    const char* text;
  } cases[] = {
      {0, "Error 0"},
      {1, "Invalid function number"},
      {2, "No such file or directory"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {5, "Permission denied"},
      {6, "Bad file number"},
      {7, "Memory arena trashed"},
      {8, "Not enough memory"},
      {9, "Invalid memory block address"},
      {10, "Invalid environment"},
      {11, "Invalid format"},
      {12, "Invalid access code"},
      {13, "Invalid data"},
      {15, "Invalid drive specified"},
      {16, "Attempt to remove CurDir"},
      {17, "Not same device"},
      {18, "No more files"},
      {19, "Invalid argument"},
      {20, "Arg list too big"},
      {21, "Exec format error"},
      {22, "Cross-device link"},
      {28, "No space left on device"},
      {33, "Math argument"},
      {34, "Result too large"},
      {35, "File already exists"},
  };
  for (const auto& k : cases) EXPECT_STREQ(dos_strerror(k.err), k.text) << k.err;
  for (int err : {-1, 14, 23, 27, 29, 32, 36, 255, 100000})
    EXPECT_STREQ(dos_strerror(err), "Unknown error") << err;
}

// Several host errors share one DOS code, so the translation cannot be turned back: a full disk, a
// used-up quota and a file that is too large all become DOS_ENOSPC.
TEST(DosError, HostErrorsMapToDosErrors) {
  const struct {
    int host;
    int dos;
  } cases[] = {
      {ENOENT, DOS_ENOENT},  {ENOTDIR, DOS_ENOPATH}, {EMFILE, DOS_EMFILE}, {ENFILE, DOS_EMFILE},
      {EACCES, DOS_EACCES},  {EPERM, DOS_EACCES},    {EROFS, DOS_EACCES},  {EIO, DOS_EACCES},
      {EISDIR, DOS_EACCES},  {ENOTEMPTY, DOS_EACCES}, {EBADF, DOS_EBADF},  {ENOMEM, DOS_ENOMEM},
      {EINVAL, DOS_EINVAL},  {EXDEV, DOS_EXDEV},     {ENOSPC, DOS_ENOSPC}, {EDQUOT, DOS_ENOSPC},
      {EFBIG, DOS_ENOSPC},   {EEXIST, DOS_EEXIST},   {ERANGE, DOS_ERANGE}, {E2BIG, DOS_E2BIG},
  };
  for (const auto& k : cases) EXPECT_EQ(dos_error_from_host(k.host), k.dos) << k.host;
}

TEST(DosError, ErrnoBelongsToTheProcessContext) {
  TestMachine m;
  dos_set_errno(DOS_ENOSPC);
  EXPECT_EQ(dos_errno(), DOS_ENOSPC);
  // The directory is noted before the detach because it is what the second attach needs to find
  // the same machine again. The machine is the same, yet the error set before is gone.
  std::string dir = m.dir(), err;
  pc::machine_detach();  // a new process starts without an error
  ASSERT_TRUE(pc::machine_attach(dir, err)) << err;
  EXPECT_EQ(dos_errno(), 0);
}

}  // namespace
