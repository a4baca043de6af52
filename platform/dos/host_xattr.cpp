// Extended attributes by directory and name, or by path (host_xattr.h).
#include "platform/dos/host_xattr.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos/dos_context.h"

// The generic system call numbers, the same on every architecture that
// has them; C libraries older than the kernel do not name them yet.
#ifndef __NR_setxattrat
#define __NR_setxattrat 463
#endif
#ifndef __NR_getxattrat
#define __NR_getxattrat 464
#endif

namespace pc {
namespace {

struct XattrArgs {  // struct xattr_args
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

}  // namespace

ssize_t host_getxattr(const HostEntry& e, const char* attr, void* buf, size_t size) {
  DosContext& ctx = dos_ctx();
  if (e.dir_fd >= 0 && ctx.xattr_at >= 0) {
    XattrArgs args{(uint64_t)(uintptr_t)buf, (uint32_t)size, 0};
    long n = ::syscall(__NR_getxattrat, e.dir_fd, e.name.c_str(), AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
    if (n >= 0 || errno != ENOSYS) {
      ctx.xattr_at = 1;
      return (ssize_t)n;
    }
    ctx.xattr_at = -1;  // an older kernel: by path from now on
  }
  return ::lgetxattr(e.path.c_str(), attr, buf, size);
}

int host_setxattr(const HostEntry& e, const char* attr, const void* buf, size_t size) {
  DosContext& ctx = dos_ctx();
  if (e.dir_fd >= 0 && ctx.xattr_at >= 0) {
    XattrArgs args{(uint64_t)(uintptr_t)buf, (uint32_t)size, 0};
    long r = ::syscall(__NR_setxattrat, e.dir_fd, e.name.c_str(), AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
    if (r == 0 || errno != ENOSYS) {
      ctx.xattr_at = 1;
      return (int)r;
    }
    ctx.xattr_at = -1;
  }
  return ::lsetxattr(e.path.c_str(), attr, buf, size, 0);
}

}  // namespace pc
