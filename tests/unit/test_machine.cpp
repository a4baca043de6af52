#include "tests/unit/test_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TestMachine::TestMachine(const std::vector<std::string>& sets) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/unitpc-XXXXXX";
  char* made = mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  dir_ = made;
  std::string err;
  pc::SettingMap settings;
  if (!pc::machine_create(dir_, err) || !pc::machine_load_settings(dir_, sets, settings, err))
    throw std::runtime_error(err);
  pc::MachineState* st = pc::machine_map_state(dir_, err);
  if (!st) throw std::runtime_error(err);
  bool ok = pc::machine_begin_run(st, dir_, settings, true, err);
  pc::machine_unmap_state(st);
  if (!ok || !pc::machine_attach(dir_, err)) throw std::runtime_error(err);
}

TestMachine::~TestMachine() {
  pc::machine_detach();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}
