// The file copier of the installer: byte by byte through buffered byte
// streams, the destination created or emptied first.
#include "install/installer.h"
#include "platform/dos_file.h"
#include "platform/dos_stream.h"

int copy_file(const char* source, const char* destination) {
  DOSFILE* in = dos_fopen(source, "rb");
  if (!in) return -1;
  DOSFILE* out = dos_fopen(destination, "w+b");
  if (!out) {
    dos_fclose(in);
    return -1;
  }
  bool failed = false;
  for (int c; (c = dos_fgetc(in)) != DOS_EOF;) {
    if (dos_fputc(c, out) == DOS_EOF) {  // a full disk, a write error
      failed = true;
      break;
    }
  }
  if (dos_ferror(in)) failed = true;
  dos_fclose(in);
  // The last bytes reach the disk only when the stream is closed.
  if (dos_fclose(out) != 0) failed = true;
  if (failed) {
    // A cut destination would look like a finished copy: take it away.
    dos_delete(destination);
    return -1;
  }
  return 0;
}
