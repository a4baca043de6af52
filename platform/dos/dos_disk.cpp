// Drives and their free space (dos_disk.h).
#include "platform/dos_disk.h"

#include <sys/statvfs.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/dos/dos_context.h"
#include "platform/dos/dos_path.h"

using namespace pc;

// Tells whether a drive exists and how much room it has, both from its host root; an empty root
// means no such drive.
int dos_drive_exists(int drive) { return dos_drive_root(drive).empty() ? 0 : 1; }

long long dos_disk_free(int drive) {
  std::string root = dos_drive_root(drive);
  if (root.empty()) return dos_fail(DOS_EINVDRV);
  struct statvfs vs {};
  if (statvfs(root.c_str(), &vs) != 0) return dos_fail(dos_error_from_host(errno));
  // Both factors are widened first, so the product is formed in 64 bits.
  return (long long)vs.f_bavail * (long long)vs.f_frsize;
}
