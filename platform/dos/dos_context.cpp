// Making and freeing the DOS layer's per-process context.
#include "platform/dos/dos_context.h"

#include <unistd.h>

namespace pc {

DosContext& dos_ctx() {
  Process& p = proc();
  if (!p.dos) {
    p.dos = new DosContext();
    dos_inherit_from_parent(*p.dos);
  }
  return *p.dos;
}

void dos_context_free(DosContext* ctx) {
  if (!ctx) return;
  dos_streams_free(*ctx);  // flushes buffered data through the handles first
  dir_memo_free(*ctx);
  for (DosHandle& h : ctx->handles) {
    if (h.fd >= 0) ::close(h.fd);
    h.fd = -1;
  }
  for (int* fd : {&ctx->redirect_fd[0], &ctx->redirect_fd[1], &ctx->stdin_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  delete ctx;
}

}  // namespace pc
