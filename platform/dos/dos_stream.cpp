// Buffered DOS streams over the handle services, and the standard output
// and error streams on the console device.
//
// A stream is idle, reading or writing. Reading: the buffer holds bytes of
// the file starting at offset `base`; writing: it holds bytes still to be
// written at `base`. Byte-mode streams expose the buffer through the public
// rbuf with the indices rpos/rlen (reading) or wbuf with wpos/wlen
// (writing), so dos_fgetc and dos_fputc run inline; text-mode streams keep
// both indices 0 and their own cursor in `cur`/`lim`, so every byte takes
// the slow path, where CR and Ctrl-Z are handled on reading and LF becomes
// CR LF on writing.
#include "platform/dos_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/dos/dos_context.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/events/machine_events.h"
#include "platform/keyboard.h"

namespace pc {

// Buffer size of a file stream: large enough that a byte-at-a-time copy
// spends its time in the inline paths, not in host calls.
constexpr size_t STREAM_BUFFER = 256 * 1024;

constexpr unsigned char CTRL_Z = 26;

struct StreamImpl {
  int handle = -1;      // DOS handle; 0, 1 or 2 for the standard streams
  int slot = -1;        // index in DosContext::streams; -1 for a standard stream
  bool text = true;
  bool can_read = false, can_write = false, append = false;
  bool eof = false, error = false;
  enum State { IDLE, READING, WRITING } state = IDLE;
  std::unique_ptr<char8_t[]> buf;
  size_t cap = 0;
  long base = 0;                 // file offset of buf[0] (idle: the position)
  long host_off = 0;             // where the host descriptor's offset is
  char8_t* cur = nullptr;  // text mode: next byte to read / free byte to write
  char8_t* lim = nullptr;  // text mode: end of the read data / of the buffer
  bool is_std() const { return slot < 0; }
};

}  // namespace pc

using namespace pc;

namespace {

StreamImpl* impl(DOSFILE* f) { return static_cast<StreamImpl*>(f->impl); }

void clear_ptrs(DOSFILE* f) {
  f->rbuf = nullptr;
  f->rpos = f->rlen = 0;
  f->wbuf = nullptr;
  f->wpos = f->wlen = 0;
}

// The stream's cursor in its buffer (reading or writing).
char8_t* cursor(DOSFILE* f, StreamImpl* s) {
  if (s->text) return s->cur;
  return s->buf.get() + (s->state == StreamImpl::READING ? (size_t)f->rpos : (size_t)f->wpos);
}

long position(DOSFILE* f, StreamImpl* s) {
  if (s->state == StreamImpl::IDLE) return s->base;
  return s->base + (long)(cursor(f, s) - s->buf.get());
}

// Writes out what the buffer holds; the stream stays writing with an empty
// buffer. The bytes are dropped on failure, so a later flush does not
// write them again somewhere else.
bool flush_write(DOSFILE* f, StreamImpl* s) {
  char8_t* b = s->buf.get();
  size_t n = (size_t)(cursor(f, s) - b);
  if (s->text) {
    s->cur = b;
  } else {
    f->wpos = 0;
  }
  if (n == 0) return true;
  int w = dos_write(s->handle, b, (unsigned)n);
  if (w != (int)n) {
    s->error = true;
    return false;
  }
  s->base += (long)n;
  s->host_off = s->base;
  return true;
}

// Leaves the reading or writing state: buffered output is written, read
// ahead is dropped (the host offset is put right when it matters).
bool go_idle(DOSFILE* f, StreamImpl* s) {
  bool ok = true;
  if (s->state == StreamImpl::WRITING) ok = flush_write(f, s);
  s->base = position(f, s);
  s->state = StreamImpl::IDLE;
  clear_ptrs(f);
  s->cur = s->lim = nullptr;
  return ok;
}

// Moves the host offset to the stream's position before a read or write.
bool sync_host(StreamImpl* s) {
  if (s->host_off == s->base) return true;
  long pos = dos_seek(s->handle, s->base, DOS_SEEK_SET);
  if (pos < 0) {
    s->error = true;
    return false;
  }
  s->host_off = pos;
  return true;
}

bool start_reading(DOSFILE* f, StreamImpl* s) {
  if (!s->can_read) {
    s->error = true;
    dos_set_errno(DOS_EACCES);
    return false;
  }
  if (s->state == StreamImpl::READING) return true;
  if (!go_idle(f, s) || !sync_host(s)) return false;
  s->state = StreamImpl::READING;
  char8_t* b = s->buf.get();
  if (s->text) {
    s->cur = s->lim = b;
  } else {
    f->rbuf = b;
    f->rpos = f->rlen = 0;
  }
  return true;
}

bool start_writing(DOSFILE* f, StreamImpl* s) {
  if (!s->can_write) {
    s->error = true;
    dos_set_errno(DOS_EACCES);
    return false;
  }
  if (s->state == StreamImpl::WRITING) return true;
  if (!go_idle(f, s)) return false;
  if (s->append) {  // every write goes to the end of the file
    long end = dos_seek(s->handle, 0, DOS_SEEK_END);
    if (end < 0) {
      s->error = true;
      return false;
    }
    s->base = s->host_off = end;
  } else if (!sync_host(s)) {
    return false;
  }
  s->state = StreamImpl::WRITING;
  char8_t* b = s->buf.get();
  if (s->text) {
    s->cur = b;
    s->lim = b + s->cap;
  } else {
    f->wbuf = b;
    f->wpos = 0;
    f->wlen = s->cap;
  }
  return true;
}

// Reads the next buffer of the file; false at the end or on an error.
bool refill(DOSFILE* f, StreamImpl* s) {
  char8_t* b = s->buf.get();
  char8_t* end = s->text ? s->lim : b + f->rlen;
  s->base += (long)(end - b);
  if (s->text) {
    s->cur = s->lim = b;
  } else {
    f->rpos = f->rlen = 0;
  }
  int n = s->is_std() ? dos_std_read(b, s->cap) : dos_read(s->handle, b, (unsigned)s->cap);
  if (n < 0) {
    s->error = true;
    return false;
  }
  if (n == 0) {
    s->eof = true;
    return false;
  }
  s->host_off += n;
  if (s->text) {
    s->lim = b + n;
  } else {
    f->rlen = (uint32_t)n;
  }
  return true;
}

// Standard input reads a line of the keyboard at a time (DOS's 127
// characters and CR LF) or a redirected file in blocks of this size.
constexpr size_t STDIN_BUFFER = 4096;

DOSFILE* std_stream(DosStream*& slot, int handle) {
  if (!slot) {
    auto* s = new StreamImpl();
    s->handle = handle;
    s->can_write = handle != 0;
    s->can_read = handle == 0;
    if (handle == 0) {
      s->cap = STDIN_BUFFER;
      s->buf.reset(new char8_t[s->cap]);
    }
    slot = new DosStream();
    clear_ptrs(slot);
    slot->impl = s;
  }
  return slot;
}

void free_stream(DOSFILE* f) {
  StreamImpl* s = impl(f);
  if (s->slot >= 0) dos_ctx().streams[s->slot] = nullptr;
  delete s;
  delete f;
}

// Writes a whole text: one device write (and one trace event) for a
// standard stream, byte by byte through the buffer for a file.
int put_bytes(DOSFILE* f, const char* p, size_t n) {
  StreamImpl* s = impl(f);
  if (s->is_std()) {
    if (!s->can_write) {
      s->error = true;
      dos_set_errno(DOS_EACCES);
      return DOS_EOF;
    }
    if (!dos_std_write(s->handle, p, n, true)) {
      s->error = true;
      return DOS_EOF;
    }
    return 0;
  }
  for (size_t i = 0; i < n; i++)
    if (dos_fputc((unsigned char)p[i], f) == DOS_EOF) return DOS_EOF;
  return 0;
}

}  // namespace

// ---- The console device ---------------------------------------------------

bool pc::dos_std_write(int handle, const char* bytes, size_t count, bool text) {
  MachineEvent(handle == 2 ? EV_STDERR : EV_STDOUT).dos_text("text", std::string_view(bytes, count)).raise();
  std::string out;
  if (text) {
    out.reserve(count + count / 8);
    for (size_t i = 0; i < count; i++) {
      if (bytes[i] == '\n') out += '\r';
      out += bytes[i];
    }
    bytes = out.data();
    count = out.size();
  }
  MachineState* st = proc().st;
  const std::string& target = dos_ctx().stdout_target;
  const char* path = handle == 2 ? st->stderr_path : !target.empty() ? target.c_str() : st->stdout_path;
  if (!path[0]) {
    con_teletype(bytes, (unsigned)count);
    return true;
  }
  int& fd = dos_ctx().redirect_fd[handle == 2 ? 1 : 0];
  if (fd < 0) fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    dos_set_errno(dos_error_from_host(errno));
    return false;
  }
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      dos_set_errno(n < 0 ? dos_error_from_host(errno) : DOS_ENOSPC);
      return false;
    }
    bytes += n;
    count -= (size_t)n;
  }
  return true;
}

// The keyboard as DOS's console device reads it: one line, echoed.
int read_console_line(char8_t* buf, size_t cap) {
  constexpr size_t kLineMax = 127;
  std::string line;
  for (;;) {
    int c = kbd_get_key();
    if (c == 0) {  // an extended key: its scan code follows
      kbd_get_key();
      continue;
    }
    if (c == '\r') {
      con_teletype("\r\n", 2);
      line += "\r\n";
      break;
    }
    if (c == 26) {  // Ctrl+Z: the end of the input
      con_teletype("^Z\r\n", 4);
      line += char(26);
      break;
    }
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        con_teletype("\b \b", 3);
      }
      continue;
    }
    if (c == 27) {  // Esc: the line is taken back, input starts anew below
      con_teletype("\\\r\n", 3);
      line.clear();
      continue;
    }
    if ((c < 32 && c != '\t') || line.size() >= kLineMax) continue;
    char ch = char(c);
    con_teletype(&ch, 1);
    line += ch;
  }
  size_t n = std::min(line.size(), cap);
  std::memcpy(buf, line.data(), n);
  return int(n);
}

int pc::dos_std_read(char8_t* buf, size_t cap) {
  DosContext& ctx = dos_ctx();
  if (ctx.stdin_target.empty()) return read_console_line(buf, cap);
  if (ctx.stdin_fd < 0) ctx.stdin_fd = ::open(ctx.stdin_target.c_str(), O_RDONLY | O_CLOEXEC);
  if (ctx.stdin_fd < 0) {
    dos_set_errno(dos_error_from_host(errno));
    return -1;
  }
  for (;;) {
    ssize_t n = ::read(ctx.stdin_fd, buf, cap);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      dos_set_errno(dos_error_from_host(errno));
      return -1;
    }
    return int(n);
  }
}

void pc::dos_stdin_restart(DosContext& ctx) {
  if (!ctx.std_in) return;
  StreamImpl* s = impl(ctx.std_in);
  clear_ptrs(ctx.std_in);
  s->state = StreamImpl::IDLE;
  s->cur = s->lim = nullptr;
  s->base = s->host_off = 0;
  s->eof = s->error = false;
}

DOSFILE* dos_stdin(void) { return std_stream(dos_ctx().std_in, 0); }
DOSFILE* dos_stdout(void) { return std_stream(dos_ctx().std_out, 1); }
DOSFILE* dos_stderr(void) { return std_stream(dos_ctx().std_err, 2); }

// ---- Opening and closing --------------------------------------------------

DOSFILE* dos_fopen(const char* path, const char* mode) {
  if (!path || !mode || !std::strchr("rwa", mode[0])) {
    dos_set_errno(DOS_EINVAL);
    return nullptr;
  }
  bool plus = false, text = true;
  for (const char* m = mode + 1; *m; m++) {
    if (*m == '+') plus = true;
    else if (*m == 'b') text = false;
    else if (*m == 't') text = true;
    else {
      dos_set_errno(DOS_EINVAL);
      return nullptr;
    }
  }
  DosContext& c = dos_ctx();
  int slot = -1;
  for (int i = DOS_STD_STREAMS; i < DOS_STREAMS; i++)
    if (!c.streams[i]) {
      slot = i;
      break;
    }
  if (slot < 0) {
    dos_set_errno(DOS_EMFILE);
    return nullptr;
  }

  int h;
  char kind = mode[0];
  if (kind == 'r') {
    h = dos_open(path, plus ? DOS_O_RDWR : DOS_O_RDONLY);
  } else if (kind == 'w') {
    h = dos_create(path);
  } else {
    h = dos_open(path, plus ? DOS_O_RDWR : DOS_O_WRONLY);
    if (h < 0 && dos_errno() == DOS_ENOENT) h = dos_create(path);
  }
  if (h < 0) return nullptr;

  auto* s = new StreamImpl();
  s->handle = h;
  s->slot = slot;
  s->text = text;
  s->can_read = kind == 'r' || plus;
  s->can_write = kind != 'r' || plus;
  s->append = kind == 'a';
  s->cap = STREAM_BUFFER;
  s->buf.reset(new char8_t[s->cap]);
  auto* f = new DosStream();
  clear_ptrs(f);
  f->impl = s;
  c.streams[slot] = f;
  return f;
}

int dos_fflush(DOSFILE* f) {
  if (!f) return DOS_EOF;
  StreamImpl* s = impl(f);
  if (s->state != StreamImpl::WRITING) return 0;
  return flush_write(f, s) ? 0 : DOS_EOF;
}

int dos_fclose(DOSFILE* f) {
  if (!f) return DOS_EOF;
  StreamImpl* s = impl(f);
  if (s->is_std()) return dos_fflush(f);
  int r = 0;
  if (s->state == StreamImpl::WRITING && !flush_write(f, s)) r = DOS_EOF;
  if (dos_close(s->handle) != 0) r = DOS_EOF;
  free_stream(f);
  return r;
}

int dos_fcloseall(void) {
  int n = 0;
  for (DosStream*& f : dos_ctx().streams)
    if (f) {
      dos_fclose(f);
      n++;
    }
  return n;
}

int dos_flushall(void) {
  int n = 0;
  for (DosStream* f : dos_ctx().streams)
    if (f) {
      dos_fflush(f);
      n++;
    }
  return n;
}

void pc::dos_streams_free(DosContext& ctx) {
  for (DosStream*& f : ctx.streams)
    if (f) {
      StreamImpl* s = impl(f);
      if (s->state == StreamImpl::WRITING) flush_write(f, s);
      free_stream(f);
    }
  for (DosStream** std : {&ctx.std_in, &ctx.std_out, &ctx.std_err})
    if (*std) {
      delete impl(*std);
      delete *std;
      *std = nullptr;
    }
}

// ---- Bytes ----------------------------------------------------------------

int dos_fgetc_slow(DOSFILE* f) {
  StreamImpl* s = impl(f);
  if (s->eof || !start_reading(f, s)) return DOS_EOF;
  if (!s->text) {
    if (f->rpos == f->rlen && !refill(f, s)) return DOS_EOF;
    return f->rbuf[f->rpos++];
  }
  for (;;) {
    if (s->cur == s->lim && !refill(f, s)) return DOS_EOF;
    unsigned char c = *s->cur++;
    if (c == '\r') continue;
    if (c == CTRL_Z) {
      // The end of a text file: stay at the mark; later reads see the end.
      s->cur--;
      s->eof = true;
      return DOS_EOF;
    }
    return c;
  }
}

int dos_fputc_slow(int c, DOSFILE* f) {
  StreamImpl* s = impl(f);
  unsigned char b = (unsigned char)c;
  if (s->is_std() && s->can_write) {
    if (!dos_std_write(s->handle, (const char*)&b, 1, true)) {
      s->error = true;
      return DOS_EOF;
    }
    return b;
  }
  if (!start_writing(f, s)) return DOS_EOF;
  if (!s->text) {
    if (f->wpos == f->wlen && !flush_write(f, s)) return DOS_EOF;
    f->wbuf[f->wpos++] = (char8_t)b;
    return b;
  }
  size_t need = b == '\n' ? 2 : 1;
  if ((size_t)(s->lim - s->cur) < need && !flush_write(f, s)) return DOS_EOF;
  if (b == '\n') *s->cur++ = '\r';
  *s->cur++ = b;
  return b;
}

int dos_getw(DOSFILE* f) {
  int lo = dos_fgetc(f);
  if (lo == DOS_EOF) return DOS_EOF;
  int hi = dos_fgetc(f);
  if (hi == DOS_EOF) return DOS_EOF;
  return lo | (hi << 8);
}

char* dos_fgets(char* buf, int n, DOSFILE* f) {
  if (n <= 0) return nullptr;
  int i = 0;
  int c = 0;
  while (i < n - 1) {
    c = dos_fgetc(f);
    if (c == DOS_EOF) break;
    buf[i++] = (char)c;
    if (c == '\n') break;
  }
  buf[i] = 0;
  return (i == 0 && c == DOS_EOF) ? nullptr : buf;
}

int dos_fputs(const char* s, DOSFILE* f) { return put_bytes(f, s, std::strlen(s)); }

int dos_vfprintf(DOSFILE* f, const char* fmt, va_list ap) {
  char small[512];
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) {
    va_end(again);
    return DOS_EOF;
  }
  std::string big;
  const char* text = small;
  if ((size_t)n >= sizeof small) {
    big.resize((size_t)n + 1);
    std::vsnprintf(big.data(), big.size(), fmt, again);
    text = big.data();
  }
  va_end(again);
  return put_bytes(f, text, (size_t)n) == DOS_EOF ? DOS_EOF : n;
}

int dos_fprintf(DOSFILE* f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = dos_vfprintf(f, fmt, ap);
  va_end(ap);
  return n;
}

int dos_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = dos_vfprintf(dos_stdout(), fmt, ap);
  va_end(ap);
  return n;
}

// ---- Position -------------------------------------------------------------

int dos_fseek(DOSFILE* f, long offset, int whence) {
  if (!f) return -1;
  StreamImpl* s = impl(f);
  if (s->is_std()) {
    dos_set_errno(DOS_EBADF);
    return -1;
  }
  if (whence == DOS_SEEK_CUR) {
    offset += position(f, s);
    whence = DOS_SEEK_SET;
  }
  if (!go_idle(f, s)) return -1;
  // Always asks the host, so that the program sees a failing seek; on a
  // failure the position stays where it was.
  long pos = dos_seek(s->handle, offset, whence);
  if (pos < 0) return -1;
  s->base = s->host_off = pos;
  s->eof = false;
  return 0;
}

long dos_ftell(DOSFILE* f) {
  if (!f) return -1;
  StreamImpl* s = impl(f);
  if (s->is_std()) {
    dos_set_errno(DOS_EBADF);
    return -1;
  }
  return position(f, s);
}

void dos_rewind(DOSFILE* f) {
  if (!f) return;
  dos_fseek(f, 0, DOS_SEEK_SET);
  StreamImpl* s = impl(f);
  s->error = false;
  s->eof = false;
}

int dos_feof(DOSFILE* f) { return f && impl(f)->eof ? 1 : 0; }
int dos_ferror(DOSFILE* f) { return f && impl(f)->error ? 1 : 0; }
