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
  bool write_failed = false;
  {
    DosReader reader(in);
    DosWriter writer(out);
    for (int c; (c = reader.get()) != DOS_EOF;) {
      if (writer.put(c) == DOS_EOF) {  // a full disk, a write error
        write_failed = true;
        break;
      }
    }
  }  // the cursors are back in the streams
  bool read_failed = dos_ferror(in) != 0;
  dos_fclose(in);
  // The last bytes reach the disk only when the stream is closed.
  if (dos_fclose(out) != 0) write_failed = true;
  if (write_failed) {
    // Bytes the disk did not take would leave a cut file that looks like a
    // finished copy: take it away.
    dos_delete(destination);
    return -1;
  }
  // A read error keeps what was copied up to it; the copy still fails.
  return read_failed ? -1 : 0;
}
