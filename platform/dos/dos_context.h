// The DOS layer's per-process state: the handle table, the open streams and
// the last error. It lives in pc::proc().dos, made on first use and freed
// when the process detaches from its machine.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_dir_memo.h"
#include "platform/dos_stream.h"
#include "platform/machine/machine.h"

namespace pc {

// DOS gives a process 20 handles; 0-4 are stdin, stdout, stderr, stdaux
// and stdprn, so files get 5-19.
constexpr int DOS_HANDLES = 20;
constexpr int DOS_FIRST_FILE_HANDLE = 5;
// The C library's stream table: 20 streams, the same five standard ones
// included.
constexpr int DOS_STREAMS = 20;
constexpr int DOS_STD_STREAMS = 5;

struct DosHandle {
  int fd = -1;         // host descriptor; -1 = free slot
  int access = 0;      // DOS_O_RDONLY / WRONLY / RDWR
};

struct StreamImpl;  // dos_stream.cpp

struct DosContext {
  int err = 0;  // dos_errno()
  std::array<DosHandle, DOS_HANDLES> handles;
  // User streams (slots DOS_STD_STREAMS..DOS_STREAMS-1 are used; the
  // first five are the standard streams, kept apart below).
  std::array<DosStream*, DOS_STREAMS> streams{};
  DosStream* std_out = nullptr;
  DosStream* std_err = nullptr;
  DosStream* std_in = nullptr;
  // Host files that redirected standard output and error append to.
  int redirect_fd[2] = {-1, -1};
  // Host file that redirected standard input reads, opened at the first read.
  int stdin_fd = -1;
  // Each drive root's real host path, found once: every path lookup needs it.
  std::array<std::string, DOS_DRIVES> real_roots;
  // Directories resolved before, per drive (dos_dir_memo.h).
  std::array<DirMemo, DOS_DRIVES> dir_memo;
  // The environment block, "NAME=VALUE" in the order set (dos_env.cpp).
  std::vector<std::string> env;
  // Host file that standard output appends to instead of the run's own
  // (dos_redirect_stdout); "" for the run's.
  std::string stdout_target;
  // Host file that standard input comes from (dos_redirect_stdin); "" for
  // the keyboard.
  std::string stdin_target;
  // The kernel's getxattrat/setxattrat: 0 not asked yet, 1 there, -1
  // missing (attributes then go by path).
  int xattr_at = 0;
  // The attributes this process last stored on a name of the current
  // directory, that name and its directory's host path: a delete of the
  // same name next (set the attributes to normal, then delete, as a
  // cleaner does for each file) decides on them without reading them back.
  // Forgotten by every service that could change them otherwise
  // (attr_memo_forget).
  std::string attrs_stored_dir;
  std::string attrs_stored_name;
  int attrs_stored = -1;
};

// Forgets the attributes remembered as stored (above).
inline void attr_memo_forget(DosContext& ctx) { ctx.attrs_stored = -1; }

// What a program takes over from the program that started it (the
// environment block, the redirected standard output), read when its
// context is made; and what a starting program hands on, put into the host
// environment of the child just before it is executed (dos_inherit.cpp).
void dos_inherit_from_parent(DosContext& ctx);
void dos_hand_on_to_child();

// The context of the attached process, made on first use.
DosContext& dos_ctx();

// Sets dos_errno() and returns -1, for the common failure return.
inline int dos_fail(int err) {
  dos_ctx().err = err;
  return -1;
}

// Writes to the console device behind handle 1 (stdout) or 2 (stderr), or
// to the host file it is redirected to; traces the bytes as written. With
// `text`, LF goes out as CR LF. False with dos_errno() set on failure.
bool dos_std_write(int handle, const char* bytes, size_t count, bool text);
// Reads standard input (handle 0) into `buf`: from the host file it is
// redirected from, else a line from the keyboard. Bytes read, 0 at the end,
// -1 with dos_errno() set on failure.
int dos_std_read(char8_t* buf, size_t cap);
// Drops what standard input's stream read ahead and its end mark, so that
// it reads its (new) source from the start.
void dos_stdin_restart(DosContext& ctx);

// Streams' part of tearing the context down (dos_stream.cpp): flushes and
// frees every stream.
void dos_streams_free(DosContext& ctx);

}  // namespace pc
