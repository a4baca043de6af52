// Buffered DOS streams: text mode (CR dropped on reading, Ctrl-Z ends the
// file, LF written as CR LF) and byte mode (every byte unchanged), and the
// standard output and error streams on the console device.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "platform/dos_file.h"  // DOS_SEEK_SET, ... for dos_fseek

#define DOS_EOF (-1)

// The stream record. The buffer cursors are public so that dos_fgetc and
// dos_fputc can take their fast path inline; everything else belongs to the
// stream layer. Their types are chosen so that a byte-at-a-time copy loop
// keeps them in registers: the bytes are char8_t (a store through a char type
// may alias anything), and the read and write positions are integers of two
// different types, so that storing one cannot change the other.
struct DosStream {
  char8_t* rbuf;    // reading: the buffer, rbuf[rpos] the next byte
  uint32_t rpos;    // rpos == rlen: refill (text streams keep both 0)
  uint32_t rlen;
  char8_t* wbuf;    // writing: the buffer, wbuf[wpos] the next free byte
  uint64_t wpos;    // wpos == wlen: flush (text streams keep both 0)
  uint64_t wlen;
  void* impl;
};
typedef DosStream DOSFILE;

// mode as in C: "r", "w", "a", "r+", "w+", "a+", each with "b" (byte mode)
// or "t"/nothing (text mode). "r" and "r+" never create. NULL on failure.
DOSFILE* dos_fopen(const char* path, const char* mode);
int dos_fclose(DOSFILE* f);        // 0, or DOS_EOF when the flush or close failed
int dos_fcloseall(void);           // streams closed, standard streams excepted
int dos_fflush(DOSFILE* f);        // 0 or DOS_EOF
int dos_flushall(void);            // flushes every open stream; how many are open

int dos_fgetc_slow(DOSFILE* f);
int dos_fputc_slow(int c, DOSFILE* f);
// A byte (0-255), or DOS_EOF at the end of the file or on an error.
inline int dos_fgetc(DOSFILE* f) {
  return f->rpos < f->rlen ? f->rbuf[f->rpos++] : dos_fgetc_slow(f);
}
// The byte written (0-255), or DOS_EOF on an error.
inline int dos_fputc(int c, DOSFILE* f) {
  return f->wpos < f->wlen ? (f->wbuf[f->wpos++] = (char8_t)c) : dos_fputc_slow(c, f);
}

// Byte loops: a reader or writer copies the stream's cursor into itself for
// the length of a loop, so that the loop keeps it in registers instead of
// storing and reloading it in the stream record around every call the loop
// makes. Each get()/put() is one dos_fgetc/dos_fputc with the same result;
// the cursor goes back to the stream around the slow path and when the
// reader or writer goes out of scope. While one is alive, its stream is used
// through it alone: end its scope before any other call on the stream
// (dos_fgets, dos_ftell, dos_fclose, ...).
struct DosReader {
  DOSFILE* f;
  const char8_t* cur;  // the next byte
  const char8_t* end;  // the end of the bytes read ahead
  explicit DosReader(DOSFILE* stream) : f(stream) { load(); }
  DosReader(const DosReader&) = delete;
  DosReader& operator=(const DosReader&) = delete;
  ~DosReader() { store(); }
  // A byte (0-255), or DOS_EOF at the end of the file or on an error.
  int get() { return cur < end ? *cur++ : refill(); }

 private:
  void load() {
    cur = f->rbuf + f->rpos;
    end = f->rbuf + f->rlen;
  }
  void store() { f->rpos = (uint32_t)(cur - f->rbuf); }
  int refill() {
    store();
    int c = dos_fgetc_slow(f);
    load();
    return c;
  }
};

struct DosWriter {
  DOSFILE* f;
  char8_t* cur;  // the next free byte
  char8_t* end;  // the end of the buffer
  explicit DosWriter(DOSFILE* stream) : f(stream) { load(); }
  DosWriter(const DosWriter&) = delete;
  DosWriter& operator=(const DosWriter&) = delete;
  ~DosWriter() { store(); }
  // The byte written (0-255), or DOS_EOF on an error.
  int put(int c) { return cur < end ? (*cur++ = (char8_t)c) : flush(c); }

 private:
  void load() {
    cur = f->wbuf + f->wpos;
    end = f->wbuf + f->wlen;
  }
  void store() { f->wpos = (uint64_t)(cur - f->wbuf); }
  int flush(int c) {
    store();
    int r = dos_fputc_slow(c, f);
    load();
    return r;
  }
};

// A 16-bit word, low byte first; DOS_EOF at the end (check dos_feof).
int dos_getw(DOSFILE* f);
// Reads up to n-1 bytes, stopping after a "\n" (kept); NULL at end of file.
char* dos_fgets(char* buf, int n, DOSFILE* f);
int dos_fputs(const char* s, DOSFILE* f);  // >= 0, or DOS_EOF
int dos_fprintf(DOSFILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int dos_vfprintf(DOSFILE* f, const char* fmt, va_list ap);

int dos_fseek(DOSFILE* f, long offset, int whence);  // 0 or -1
long dos_ftell(DOSFILE* f);                          // position or -1
void dos_rewind(DOSFILE* f);
int dos_feof(DOSFILE* f);
int dos_ferror(DOSFILE* f);

// Standard output and standard error: text mode, unbuffered, on the
// console device (teletype at the cursor) unless the launcher redirected
// them to a host file. Every write is traced.
DOSFILE* dos_stdout(void);
DOSFILE* dos_stderr(void);
// Standard input, read-only, text mode: the DOS file that it was redirected
// from (dos_redirect_stdin, inherited from the parent), else the console
// device: a line at a time from the keyboard with echo at the cursor,
// Backspace takes back a character, Esc the line ("\" and a new line),
// Enter ends it (CR LF), Ctrl+Z is the end of the input; extended keys are
// passed over. At most 127 characters a line.
DOSFILE* dos_stdin(void);
int dos_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
