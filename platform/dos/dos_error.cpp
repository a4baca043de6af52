// DOS error numbers: the process's last error, the texts the DOS C library
// printed for them, and the translation of host errors.
#include "platform/dos_error.h"

#include <cerrno>

#include "platform/dos/dos_context.h"

namespace {

// Holds the last DOS error in the process's context, finds the text for an error number, and maps
// host errno values to DOS numbers. The mapping and the text lookup are pure: neither reads nor
// changes the stored error, so a caller that translates a host failure must still report the
// result itself, as the file and directory services do through dos_fail.
struct ErrorText {
  int err;
  const char* text;
};

// Searched from the top by number, so the order is free and gaps between numbers do no harm.
constexpr ErrorText kTexts[] = {
    {DOS_EZERO, "Error 0"},
    {DOS_EINVFNC, "Invalid function number"},
    {DOS_ENOENT, "No such file or directory"},
    {DOS_ENOPATH, "Path not found"},
    {DOS_EMFILE, "Too many open files"},
    {DOS_EACCES, "Permission denied"},
    {DOS_EBADF, "Bad file number"},
    {DOS_ECONTR, "Memory arena trashed"},
    {DOS_ENOMEM, "Not enough memory"},
    {DOS_EINVMEM, "Invalid memory block address"},
    {DOS_EINVENV, "Invalid environment"},
    {DOS_EINVFMT, "Invalid format"},
    {DOS_EINVACC, "Invalid access code"},
    {DOS_EINVDAT, "Invalid data"},
    {DOS_EINVDRV, "Invalid drive specified"},
    {DOS_ECURDIR, "Attempt to remove CurDir"},
    {DOS_ENOTSAM, "Not same device"},
    {DOS_ENMFILE, "No more files"},
    {DOS_EINVAL, "Invalid argument"},
    {DOS_E2BIG, "Arg list too big"},
    {DOS_ENOEXEC, "Exec format error"},
    {DOS_EXDEV, "Cross-device link"},
    {DOS_ENOSPC, "No space left on device"},
    {DOS_EDOM, "Math argument"},
    {DOS_ERANGE, "Result too large"},
    {DOS_EEXIST, "File already exists"},
};

}  // namespace

int dos_errno(void) { return pc::dos_ctx().err; }

void dos_set_errno(int err) { pc::dos_ctx().err = err; }

// The result is a string constant, even for an unlisted number, so it is never null and must not
// be freed.
const char* dos_strerror(int err) {
  for (const ErrorText& e : kTexts)
    if (e.err == err) return e.text;
  return "Unknown error";
}

// Several host errors share one DOS number, so the host error cannot be recovered from the result.
int dos_error_from_host(int host_errno) {
  switch (host_errno) {
    case 0: return DOS_EZERO;
    case ENOENT:
    case ELOOP: return DOS_ENOENT;
    case ENOTDIR:
    case ENAMETOOLONG: return DOS_ENOPATH;
    case EMFILE:
    case ENFILE: return DOS_EMFILE;
    case EBADF: return DOS_EBADF;
    case ENOMEM: return DOS_ENOMEM;
    case EINVAL:
    case ESPIPE: return DOS_EINVAL;
    case E2BIG: return DOS_E2BIG;
    case ENOEXEC: return DOS_ENOEXEC;
    case EXDEV: return DOS_EXDEV;
    // An exceeded quota or file size limit reads as a full disk.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DOS_ENOSPC;
    // dos_rename tests for EEXIST before it comes here, because it reports a taken name as
    // DOS_EACCES.
    case EEXIST: return DOS_EEXIST;
    case EDOM: return DOS_EDOM;
    case ERANGE:
    case EOVERFLOW: return DOS_ERANGE;
    // DOS reports every refusal and every device failure as access denied:
    // EACCES, EPERM, EROFS, EISDIR, ENOTEMPTY, EBUSY, ETXTBSY, EIO, ...
    default: return DOS_EACCES;
  }
}
