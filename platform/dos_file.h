// DOS file services by handle: what INT 21h gives a program for files it
// names by path. Paths are DOS paths on the machine's drives ("C:\X\Y.EXE",
// "..\Y", "y.exe"). Every function reports failure by -1 (or 0 where it
// says so) and sets dos_errno().
#pragma once

enum { DOS_O_RDONLY = 0, DOS_O_WRONLY = 1, DOS_O_RDWR = 2 };
enum { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };

// DOS file attributes.
enum {
  DOS_A_NORMAL = 0x00,
  DOS_A_RDONLY = 0x01,
  DOS_A_HIDDEN = 0x02,
  DOS_A_SYSTEM = 0x04,
  DOS_A_LABEL = 0x08,
  DOS_A_DIREC = 0x10,
  DOS_A_ARCH = 0x20,
};

// 1 when a file or directory of that name exists (no access right asked), else 0.
int dos_exists(const char* path);
// Opens an existing file; never creates. Returns a handle (5 and up) or -1.
// A read-only file cannot be opened for writing ("Permission denied").
int dos_open(const char* path, int access);
// Creates or empties a file for writing (attributes: archive). Handle or -1.
int dos_create(const char* path);
int dos_read(int handle, void* buf, unsigned count);          // bytes read, 0 at end, -1
int dos_write(int handle, const void* buf, unsigned count);   // bytes written or -1
long dos_seek(int handle, long offset, int whence);           // new position or -1
// Cuts the file or extends it with zero bytes; the position stays. 0 or -1.
int dos_set_size(int handle, long size);
long dos_file_length(int handle);                              // length or -1
int dos_close(int handle);                                     // 0 or -1

int dos_delete(const char* path);                              // 0 or -1
int dos_rename(const char* from, const char* to);              // 0 or -1; fails when `to` exists
// Attributes of a file or directory; -1 on error.
int dos_get_attributes(const char* path);
// Sets read-only, hidden, system and archive (the directory bit cannot be
// changed). 0 or -1.
int dos_set_attributes(const char* path, int attributes);
