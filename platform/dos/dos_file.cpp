// DOS file services by handle and by name. Every host operation is first
// offered to the fault injector, which may fail it with a chosen DOS error
// before the host is touched.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_attr.h"
#include "platform/dos/dos_context.h"
#include "platform/dos/dos_dir_memo.h"
#include "platform/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_xattr.h"

using namespace pc;

namespace {

DosHandle* handle_slot(int h) {
  if (h < DOS_FIRST_FILE_HANDLE || h >= DOS_HANDLES) return nullptr;
  DosHandle& d = dos_ctx().handles[h];
  return d.fd >= 0 ? &d : nullptr;
}

int free_handle() {
  DosContext& c = dos_ctx();
  for (int h = DOS_FIRST_FILE_HANDLE; h < DOS_HANDLES; h++)
    if (c.handles[h].fd < 0) return h;
  return -1;
}

int install(int h, int fd, int access) {
  DosHandle& d = dos_ctx().handles[h];
  d.fd = fd;
  d.access = access;
  return h;
}

bool read_only(const std::string& host) {
  int err;
  int a = attr_of_entry(host, err);
  return a >= 0 && (a & DOS_A_RDONLY);
}

int host_fail() { return dos_fail(dos_error_from_host(errno)); }

}  // namespace

int dos_exists(const char* path) {
  int err;
  if (fault_injected(FAULT_EXISTS, &err)) {
    dos_fail(err);
    return 0;
  }
  DosResolved r;
  if (!dos_resolve(path, r, err)) {
    dos_fail(err);
    return 0;
  }
  if (!r.exists) {
    dos_fail(DOS_ENOENT);
    return 0;
  }
  return 1;
}

int dos_open(const char* path, int access) {
  if (access < DOS_O_RDONLY || access > DOS_O_RDWR) return dos_fail(DOS_EINVACC);
  int err;
  if (fault_injected(FAULT_OPEN, &err)) return dos_fail(err);
  DosResolved r;
  if (!dos_resolve(path, r, err)) return dos_fail(err);
  if (!r.exists || r.target.empty()) return dos_fail(DOS_ENOENT);
  if (r.is_dir) return dos_fail(DOS_EACCES);
  if (access != DOS_O_RDONLY && read_only(r.target)) return dos_fail(DOS_EACCES);
  int h = free_handle();
  if (h < 0) return dos_fail(DOS_EMFILE);
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  int fd = ::open(r.target.c_str(), kFlags[access] | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return host_fail();
  return install(h, fd, access);
}

int dos_create(const char* path) {
  int err;
  if (fault_injected(FAULT_OPEN, &err)) return dos_fail(err);
  DosResolved r;
  if (!dos_resolve(path, r, err)) return dos_fail(err);
  int h = free_handle();
  int fd;
  if (r.exists) {
    // A link leading outside the drive is never written through.
    if (r.is_dir || r.target.empty() || read_only(r.target)) return dos_fail(DOS_EACCES);
    if (h < 0) return dos_fail(DOS_EMFILE);
    fd = ::open(r.target.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return host_fail();
    attr_reset(r.target);  // a created file is plain archive
  } else {
    if (!r.name_valid) return dos_fail(DOS_ENOPATH);
    if (h < 0) return dos_fail(DOS_EMFILE);
    fd = ::open(r.entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return host_fail();
  }
  return install(h, fd, DOS_O_RDWR);
}

int dos_read(int handle, void* buf, unsigned count) {
  DosHandle* d = handle_slot(handle);
  if (!d) return dos_fail(DOS_EBADF);
  if (d->access == DOS_O_WRONLY) return dos_fail(DOS_EACCES);
  int err;
  if (fault_injected(FAULT_READ, &err)) return dos_fail(err);
  ssize_t n;
  do n = ::read(d->fd, buf, count);
  while (n < 0 && errno == EINTR);
  return n < 0 ? host_fail() : (int)n;
}

int dos_write(int handle, const void* buf, unsigned count) {
  if (handle == 1 || handle == 2) {
    // The console device (or its redirection), raw bytes.
    return dos_std_write(handle, (const char*)buf, count, false) ? (int)count : -1;
  }
  DosHandle* d = handle_slot(handle);
  if (!d) return dos_fail(DOS_EBADF);
  if (d->access == DOS_O_RDONLY) return dos_fail(DOS_EACCES);
  int err;
  if (fault_injected(FAULT_WRITE, &err)) return dos_fail(err);
  const char* p = (const char*)buf;
  unsigned left = count;
  while (left > 0) {
    ssize_t n = ::write(d->fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return host_fail();
    if (n == 0) return dos_fail(DOS_ENOSPC);
    p += n;
    left -= (unsigned)n;
  }
  return (int)count;
}

long dos_seek(int handle, long offset, int whence) {
  DosHandle* d = handle_slot(handle);
  if (!d) return dos_fail(DOS_EBADF);
  if (whence < DOS_SEEK_SET || whence > DOS_SEEK_END) return dos_fail(DOS_EINVAL);
  int err;
  if (fault_injected(FAULT_SEEK, &err)) return dos_fail(err);
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t r = ::lseek(d->fd, offset, kWhence[whence]);
  if (r < 0) return host_fail();
  if (r > 0x7FFFFFFF) return dos_fail(DOS_ERANGE);  // beyond what a DOS offset holds
  return (long)r;
}

int dos_set_size(int handle, long size) {
  DosHandle* d = handle_slot(handle);
  if (!d) return dos_fail(DOS_EBADF);
  if (d->access == DOS_O_RDONLY) return dos_fail(DOS_EACCES);
  if (size < 0) return dos_fail(DOS_EINVAL);
  int err;
  if (fault_injected(FAULT_SIZE, &err)) return dos_fail(err);
  // ftruncate cuts or extends with zero bytes and leaves the offset alone.
  return ::ftruncate(d->fd, size) == 0 ? 0 : host_fail();
}

long dos_file_length(int handle) {
  DosHandle* d = handle_slot(handle);
  if (!d) return dos_fail(DOS_EBADF);
  int err;
  if (fault_injected(FAULT_SEEK, &err)) return dos_fail(err);  // DOS measures by seeking
  struct stat sb;
  if (::fstat(d->fd, &sb) != 0) return host_fail();
  return (long)sb.st_size;
}

int dos_close(int handle) {
  DosHandle* d = handle_slot(handle);
  if (!d) return dos_fail(DOS_EBADF);
  int err;
  // An injected failure leaves the handle open, as the host was not asked.
  if (fault_injected(FAULT_CLOSE, &err)) return dos_fail(err);
  int fd = d->fd;
  d->fd = -1;
  return ::close(fd) == 0 ? 0 : host_fail();
}

int dos_delete(const char* path) {
  int err;
  if (fault_injected(FAULT_DELETE, &err)) return dos_fail(err);
  // A name of the current directory in its first spelling: the read-only
  // check and the unlink go to it directly. Anything the host refuses (a
  // directory, another spelling, a missing entry) is decided by the full
  // path below.
  // What this process just stored on the same entry is what a read would give.
  DosContext& ctx = dos_ctx();
  const int stored = ctx.attrs_stored;
  attr_memo_forget(ctx);
  DosHere here;
  if (dos_spelling_here(path, here)) {
    bool known = true;
    int a = stored >= 0 && here.name == ctx.attrs_stored_name && here.dir->target == ctx.attrs_stored_dir
                ? stored
                : attr_of_host_entry(HostEntry{here.dir_fd, here.name, here.host}, false, known);
    int at = here.dir_fd >= 0 ? here.dir_fd : AT_FDCWD;
    const char* name = here.dir_fd >= 0 ? here.name.c_str() : here.host.c_str();
    if (known && (a & DOS_A_RDONLY)) {
      // A read-only file, or a link (never read-only) that the full path decides on.
      struct stat sb;
      if (::fstatat(at, name, &sb, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(sb.st_mode)) return dos_fail(DOS_EACCES);
    } else if (known && ::unlinkat(at, name, 0) == 0) {
      dir_memo_forget(here.drive, here.dos_path());  // a link may have stood for a directory
      return 0;
    }
  }
  DosResolved r;
  if (!dos_resolve(path, r, err)) return dos_fail(err);
  if (!r.exists) return dos_fail(DOS_ENOENT);
  // The entry itself goes: a symbolic link, never what it points to.
  if (r.is_root || (!r.is_link && r.is_dir)) return dos_fail(DOS_EACCES);
  // The resolution looked at the entry already: a plain file, so only its
  // stored attributes are read.
  if (!r.is_link && (attr_of_host_entry(r.entry, false, err) & DOS_A_RDONLY)) return dos_fail(DOS_EACCES);
  int gone = r.parent_fd >= 0 ? ::unlinkat(r.parent_fd, r.name.c_str(), 0) : ::unlink(r.entry.c_str());
  if (gone != 0) return host_fail();
  if (r.is_link) dir_memo_forget(r.drive, r.dos.substr(2));  // it may have stood for a directory
  return 0;
}

int dos_rename(const char* from, const char* to) {
  int err;
  if (fault_injected(FAULT_RENAME, &err)) return dos_fail(err);
  DosResolved a, b;
  if (!dos_resolve(from, a, err)) return dos_fail(err);
  if (!a.exists) return dos_fail(DOS_ENOENT);
  if (!dos_resolve(to, b, err)) return dos_fail(err);
  if (a.drive != b.drive) return dos_fail(DOS_ENOTSAM);
  if (a.is_root || b.exists) return dos_fail(DOS_EACCES);
  if (!b.name_valid) return dos_fail(DOS_ENOPATH);
  // DOS renames a directory in place; it does not move it elsewhere.
  if (a.is_dir && !a.is_link && a.parent != b.parent) return dos_fail(DOS_EACCES);
  if (::renameat2(AT_FDCWD, a.entry.c_str(), AT_FDCWD, b.entry.c_str(), RENAME_NOREPLACE) == 0) {
    dir_memo_forget_all();  // names below a renamed directory are elsewhere now
    return 0;
  }
  if (errno == EEXIST) return dos_fail(DOS_EACCES);
  return host_fail();
}
