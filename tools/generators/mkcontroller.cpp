// mkcontroller: writes a controller file (9999 bytes) whose password record
// holds a given six-character password, or no password (six blanks).
//   mkcontroller FILE [PASSWORD]
#include <cstdio>
#include <cstring>
#include <string>

#include "common/password_record.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: mkcontroller FILE [PASSWORD]   (PASSWORD: 6 characters; none = not recorded)\n");
    return 2;
  }
  std::string password = argc == 3 ? argv[2] : "      ";
  if (password.size() != PASSWORD_RECORD_LENGTH) {
    std::fprintf(stderr, "mkcontroller: the password must have exactly %d characters\n", PASSWORD_RECORD_LENGTH);
    return 2;
  }
  for (unsigned char c : password)
    if (c < 32 || c > 126) {
      std::fprintf(stderr, "mkcontroller: password characters must be printable ASCII\n");
      return 2;
    }
  std::string body(size_t(CONTROLLER_FILE_SIZE) - size_t(PASSWORD_RECORD_LENGTH), '\0');
  // Something recognisable in front of the record, so the file is not just zeros.
  const char* banner = "controller file of the virtual PC's security controller";
  std::memcpy(body.data(), banner, std::strlen(banner));
  for (unsigned char c : password) body.push_back((char)password_scramble_byte(c));
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(body.data(), 1, body.size(), f) != body.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
