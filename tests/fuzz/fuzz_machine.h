// A machine for the fuzz targets that need one: made once per process in a
// temporary directory (removed at exit) and attached, so that a target can
// put a file on drive C: and call the code that reads it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Attaches the process's machine on first call; its directory.
const std::string& machine();
// Host path of C:\rel (rel with '/' between directories).
std::string drive_c(const std::string& rel);
// Writes a host file on drive C: (rel as for drive_c).
void put_file(const std::string& rel, const uint8_t* data, size_t size);
// A whole host file; `found` says whether it was there.
std::string get_file(const std::string& rel, bool* found = nullptr);
// Ends the process with a message naming what failed: a property of the
// code under test that does not hold is a fault the fuzzer must report.
[[noreturn]] void fail(const char* what);

}  // namespace fuzz
