// Host-side helpers for the DOS file tests: files put into and read back
// from a test machine's drives without going through the DOS layer.
#pragma once
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/unit/test_machine.h"

namespace dostest {

// The host path of `rel` under drive C (or another drive: "d/...").
inline std::string on_c(const TestMachine& m, const std::string& rel) {
  return m.host("drives/c/" + rel);
}

inline void put(const std::string& host, const std::string& bytes) {
  std::ofstream(host, std::ios::binary) << bytes;
}

inline std::string get(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool host_exists(const std::string& host) {
  struct stat sb;
  return ::lstat(host.c_str(), &sb) == 0;
}

}  // namespace dostest
