// Extended attributes of a host entry named relative to an open directory
// (the *xattrat calls of Linux 6.13 and later), so that the kernel does not
// walk the whole path again; on an older kernel, or without a directory,
// by the entry's full path. The last component is never followed.
#pragma once
#include <sys/types.h>

#include <string>

namespace pc {

// The entry: `name` in directory `dir_fd`, which is also reachable as `path`.
// dir_fd < 0: by path alone.
struct HostEntry {
  int dir_fd;
  const std::string& name;
  const std::string& path;
};

// As lgetxattr / lsetxattr: the size or 0, -1 with errno.
ssize_t host_getxattr(const HostEntry& e, const char* attr, void* buf, size_t size);
int host_setxattr(const HostEntry& e, const char* attr, const void* buf, size_t size);

}  // namespace pc
