// Redirecting standard output to a DOS file (dos_redirect.h).
#include "platform/dos_redirect.h"

#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/dos_stream.h"
#include "platform/dos/dos_context.h"
#include "platform/dos/dos_path.h"

using namespace pc;

int dos_redirect_stdout(const char* path) {
  DosContext& ctx = dos_ctx();
  std::string target;
  if (path) {
    DosResolved r;
    int err = 0;
    if (!dos_resolve(path, r, err)) return dos_fail(err);
    if (!r.exists) return dos_fail(DOS_ENOENT);
    if (r.is_dir || r.target.empty()) return dos_fail(DOS_EACCES);
    target = r.target;
  }
  // What was written so far goes where it was meant to go.
  dos_fflush(dos_stdout());
  int& fd = ctx.redirect_fd[0];
  if (fd >= 0) ::close(fd);
  fd = -1;
  ctx.stdout_target = target;
  return 0;
}
