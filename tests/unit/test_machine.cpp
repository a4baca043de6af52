/*
 * Each instance opens its machine in a new temporary directory and detaches before deleting it.
 */
#include "tests/unit/test_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TestMachine::TestMachine(const std::vector<std::string>& sets) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/unitpc-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs tmpl's writable buffer.
  char* made = mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  dir_ = made;
  std::string err;
  if (!pc::machine_open(dir_, sets, true, err)) throw std::runtime_error(err);
}

TestMachine::~TestMachine() {
  pc::machine_detach();
  std::error_code ec;
  // With ec, a failed removal doesn't throw out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}
