// Redirecting standard output to a DOS file and standard input from one
// (dos_redirect.h).
#include "platform/dos_redirect.h"

#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/dos_stream.h"
#include "platform/dos/dos_context.h"
#include "platform/dos/dos_path.h"

using namespace pc;

namespace {

// The host file of an existing DOS file: 0, or the DOS error.
int redirect_target(const char* path, std::string& target) {
  DosResolved r;
  int err = 0;
  if (!dos_resolve(path, r, err)) return err;
  if (!r.exists) return DOS_ENOENT;
  if (r.is_dir || r.target.empty()) return DOS_EACCES;
  target = r.target;
  return 0;
}

}  // namespace

int dos_redirect_stdout(const char* path) {
  DosContext& ctx = dos_ctx();
  std::string target;
  if (int err = path ? redirect_target(path, target) : 0) return dos_fail(err);
  // What was written so far goes where it was meant to go.
  dos_fflush(dos_stdout());
  int& fd = ctx.redirect_fd[0];
  if (fd >= 0) ::close(fd);
  fd = -1;
  ctx.stdout_target = target;
  return 0;
}

int dos_redirect_stdin(const char* path) {
  DosContext& ctx = dos_ctx();
  std::string target;
  if (int err = path ? redirect_target(path, target) : 0) return dos_fail(err);
  // Read ahead of the old source is dropped; the new one is read from its start.
  dos_stdin_restart(ctx);
  if (ctx.stdin_fd >= 0) ::close(ctx.stdin_fd);
  ctx.stdin_fd = -1;
  ctx.stdin_target = target;
  return 0;
}
