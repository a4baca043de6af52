// DOS error numbers and their texts, as the DOS C library reports them.
#pragma once

enum {
  DOS_EZERO = 0,
  DOS_EINVFNC = 1,   // Invalid function number
  DOS_ENOENT = 2,    // No such file or directory
  DOS_ENOPATH = 3,   // Path not found
  DOS_EMFILE = 4,    // Too many open files
  DOS_EACCES = 5,    // Permission denied
  DOS_EBADF = 6,     // Bad file number
  DOS_ECONTR = 7,    // Memory arena trashed
  DOS_ENOMEM = 8,    // Not enough memory
  DOS_EINVMEM = 9,   // Invalid memory block address
  DOS_EINVENV = 10,  // Invalid environment
  DOS_EINVFMT = 11,  // Invalid format
  DOS_EINVACC = 12,  // Invalid access code
  DOS_EINVDAT = 13,  // Invalid data
  DOS_EINVDRV = 15,  // Invalid drive specified
  DOS_ECURDIR = 16,  // Attempt to remove CurDir
  DOS_ENOTSAM = 17,  // Not same device
  DOS_ENMFILE = 18,  // No more files
  DOS_EINVAL = 19,   // Invalid argument
  DOS_E2BIG = 20,    // Arg list too big
  DOS_ENOEXEC = 21,  // Exec format error
  DOS_EXDEV = 22,    // Cross-device link
  DOS_ENOSPC = 28,   // No space left on device (disk full)
  DOS_EDOM = 33,     // Math argument
  DOS_ERANGE = 34,   // Result too large
  DOS_EEXIST = 35,   // File already exists
};

// The last error of a DOS service in this process.
int dos_errno(void);
void dos_set_errno(int err);
// The DOS text for an error number; "Unknown error" for a number without text.
const char* dos_strerror(int err);
// The DOS error for a host errno value (ENOSPC -> DOS_ENOSPC, EIO ->
// DOS_EACCES, ...; docs/dos-files.md has the table).
int dos_error_from_host(int host_errno);
