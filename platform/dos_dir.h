// DOS directory services: find first/next with a caller-owned find record,
// make, change and remove a directory, the current drive and directory, the
// DOS path split and DOS's case-insensitive compare.
#pragma once
#include <cstdint>

// The find record as DOS fills it (43 bytes): 21 bytes of search state that
// belong to the DOS layer, then the entry's attribute, time, date, size and
// its "NAME.EXT" (no dot without an extension), zero-terminated.
#pragma pack(push, 1)
struct DosFindRecord {
  uint8_t reserved[21];
  uint8_t attrib;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  char name[13];
};
#pragma pack(pop)
static_assert(sizeof(DosFindRecord) == 43, "the DOS find record is 43 bytes");

// Starts a search for `pattern` (wildcards * and ?, "*.*" for all). Ordinary,
// read-only and archive entries are always found; directories only with
// DOS_A_DIREC in `attrib`, hidden and system entries only with DOS_A_HIDDEN /
// DOS_A_SYSTEM; never a volume label. "." and ".." come first in every
// directory but the root. 0, or -1 with dos_errno() (DOS_ENOENT: nothing
// found, DOS_ENOPATH).
int dos_find_first(const char* pattern, int attrib, DosFindRecord* rec);
// The next entry of the search in `rec`; -1 with DOS_ENMFILE at the end.
// Entries deleted since the search began do not disturb it.
int dos_find_next(DosFindRecord* rec);

int dos_mkdir(const char* path);   // 0 or -1
int dos_chdir(const char* path);   // 0 or -1; may name another drive's directory
// Fails when the directory is not empty or is a root (DOS_EACCES), or is the
// current directory of its drive (DOS_ECURDIR).
int dos_rmdir(const char* path);
// The current directory with drive, "C:\OLD\V3" ("C:\" at the root), into
// buf of `size` bytes; NULL with DOS_ERANGE when it does not fit.
char* dos_getcwd(char* buf, int size);
int dos_get_drive(void);           // 0 = A
void dos_set_drive(int drive);

// Path split as the DOS C library does it: drive "C:" (3 bytes), directory up
// to and including the last backslash (66), name (9) and extension with its
// dot (5); NULL for a part not wanted. Returns the flags below.
enum {
  DOS_FS_WILDCARDS = 0x01, DOS_FS_EXTENSION = 0x02, DOS_FS_FILENAME = 0x04,
  DOS_FS_DIRECTORY = 0x08, DOS_FS_DRIVE = 0x10,
};
enum { DOS_MAXDRIVE = 3, DOS_MAXDIR = 66, DOS_MAXFILE = 9, DOS_MAXEXT = 5 };
int dos_fnsplit(const char* path, char* drive, char* dir, char* name, char* ext);

// Compares as DOS does without case: only a-z fold to A-Z. <0, 0, >0.
int dos_stricmp(const char* a, const char* b);
// The same over at most the first n characters.
int dos_strnicmp(const char* a, const char* b, unsigned n);
