// DOS attributes: stored in a host extended attribute, read and changed by
// dos_get_attributes / dos_set_attributes, enforced by the file services.
#include "platform/dos_attr.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos_context.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_xattr.h"

namespace pc {
namespace {

constexpr const char* kXattr = "user.dos.attrib";
// What a program may change: read-only, hidden, system, archive.
constexpr int kSettable = DOS_A_RDONLY | DOS_A_HIDDEN | DOS_A_SYSTEM | DOS_A_ARCH;

}  // namespace

int attr_of_entry(const std::string& entry, int& dos_err) {
  struct stat sb;
  if (::lstat(entry.c_str(), &sb) != 0) {
    dos_err = dos_error_from_host(errno);
    return -1;
  }
  return attr_of_host_entry(entry, S_ISDIR(sb.st_mode), dos_err);
}

int attr_of_host_entry(const std::string& entry, bool dir, int& dos_err) {
  bool known;
  return attr_of_host_entry(HostEntry{-1, entry, entry}, dir, known);
}

int attr_of_host_entry(const HostEntry& entry, bool dir, bool& known) {
  char buf[16];
  ssize_t n = host_getxattr(entry, kXattr, buf, sizeof buf - 1);
  // No stored attributes, or a file system without them: the default.
  known = n >= 0 || errno == ENODATA || errno == ENOTSUP;
  int a = dir ? DOS_A_DIREC : DOS_A_ARCH;
  if (n > 0) {
    buf[n] = 0;
    char* end;
    long v = std::strtol(buf, &end, 0);
    if (end != buf && v >= 0 && v <= 0xFF) a = (int)v & kSettable;
    if (dir) a |= DOS_A_DIREC;
  }
  return a;
}

bool attr_store(const std::string& entry, int attributes, int& dos_err) {
  return attr_store(HostEntry{-1, entry, entry}, attributes, dos_err);
}

bool attr_store(const HostEntry& entry, int attributes, int& dos_err) {
  // "0x%02x", written by hand: a cleaner stores it for every file.
  static constexpr char kHex[] = "0123456789abcdef";
  int a = attributes & kSettable;
  const char buf[4] = {'0', 'x', kHex[a >> 4], kHex[a & 15]};
  if (host_setxattr(entry, kXattr, buf, sizeof buf) != 0) {
    dos_err = dos_error_from_host(errno);
    return false;
  }
  return true;
}

void attr_reset(const std::string& entry) {
  attr_memo_forget(dos_ctx());
  ::lremovexattr(entry.c_str(), kXattr);
}

}  // namespace pc

using namespace pc;

int dos_get_attributes(const char* path) {
  int err;
  if (fault_injected(FAULT_ATTRIB, &err)) return dos_fail(err);
  DosResolved r;
  if (!dos_resolve(path, r, err)) return dos_fail(err);
  if (!r.exists) return dos_fail(DOS_ENOENT);
  int a = attr_of_entry(r.entry, err);
  return a < 0 ? dos_fail(err) : a;
}

int dos_set_attributes(const char* path, int attributes) {
  int err;
  if (fault_injected(FAULT_ATTRIB, &err)) return dos_fail(err);
  // A name of the current directory in its first spelling: stored without
  // a resolution when the host takes it (a link refuses, as below).
  DosContext& ctx = dos_ctx();
  attr_memo_forget(ctx);
  DosHere here;
  if (!(attributes & ~kSettable) && dos_spelling_here(path, here) &&
      attr_store(HostEntry{here.dir_fd, here.name, here.host}, attributes, err)) {
    ctx.attrs_stored_dir = here.dir->target;
    ctx.attrs_stored_name = here.name;
    ctx.attrs_stored = attributes;
    return 0;
  }
  DosResolved r;
  if (!dos_resolve(path, r, err)) return dos_fail(err);
  if (!r.exists) return dos_fail(DOS_ENOENT);
  if (r.is_root) return dos_fail(DOS_EACCES);
  // As INT 21h 4301h: asking for the directory or volume bit (or bits
  // above) is refused; a directory stays a directory, a file a file.
  if (attributes & ~kSettable) return dos_fail(DOS_EACCES);
  if (r.is_link && r.is_dir) return dos_fail(DOS_EACCES);
  return attr_store(r.entry, attributes, err) ? 0 : dos_fail(err);
}
