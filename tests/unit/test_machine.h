// A fresh machine in a temporary directory, attached to the test process,
// so that unit tests can call the platform's services directly.
#pragma once
#include <string>
#include <vector>

#include "platform/machine/machine.h"

class TestMachine {
 public:
  // `sets` are SECTION.KEY=VALUE assignments, as dospc --set takes them.
  explicit TestMachine(const std::vector<std::string>& sets = {});
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  const std::string& dir() const { return dir_; }
  // DIR/rel on the host.
  std::string host(const std::string& rel) const { return dir_ + "/" + rel; }
  pc::MachineState* st() const { return pc::proc().st; }

 private:
  std::string dir_;
};
