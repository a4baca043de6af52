/*
 * Every path here goes through drive_c, which calls machine(), so the first file access also
 * creates and attaches the machine. Reads and writes then look up the last path component without
 * regard to case. Failures end in abort, which the fuzzer sees as a crash and which skips the
 * atexit cleanup.
 */
#include "tests/fuzz/fuzz_machine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/machine/machine.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

// Empty until machine() has made the directory, which is how later calls know to return at once.
std::string g_dir;

void remove_machine() {
  pc::machine_detach();
  std::error_code ec;
  fs::remove_all(g_dir, ec);
}

// The entry of `p`'s directory whose name equals p's name without case, as
// the DOS layer finds it ("" when none): the programs write names in any
// case, and two host files differing in case would make the lookup ambiguous.
fs::path find_entry(const fs::path& p) {
  std::error_code ec;
  std::string want = p.filename().string();
  for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
    std::string have = e.path().filename().string();
    // Sizes are compared first because std::equal reads as many characters from want as have
    // holds.
    if (have.size() == want.size() &&
        std::equal(have.begin(), have.end(), want.begin(), [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); }))
      return e.path();
  }
  return {};
}

}  // namespace

const std::string& machine() {
  if (!g_dir.empty()) return g_dir;
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzzpc-XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl then holds the real name.
  if (!mkdtemp(tmpl.data())) fail("mkdtemp");
  g_dir = tmpl;
  std::string err;
  pc::SettingMap settings;
  if (!pc::machine_create(g_dir, err) || !pc::machine_load_settings(g_dir, {}, settings, err)) fail(err.c_str());
  pc::MachineState* st = pc::machine_map_state(g_dir, err);
  if (!st) fail(err.c_str());
  bool ok = pc::machine_begin_run(st, g_dir, settings, true, err);
  // Unmapped before the result is tested, so a failed begin_run releases it too.
  pc::machine_unmap_state(st);
  if (!ok || !pc::machine_attach(g_dir, err)) fail(err.c_str());
  std::atexit(remove_machine);
  return g_dir;
}

std::string drive_c(const std::string& rel) { return machine() + "/drives/c/" + rel; }

void put_file(const std::string& rel, const uint8_t* data, size_t size) {
  fs::path p = drive_c(rel);
  fs::create_directories(p.parent_path());
  std::error_code ec;
  // One match goes per pass: config.sys and Config.sys take two. A failed remove returns false and
  // ends the loop.
  for (fs::path old; !(old = find_entry(p)).empty() && fs::remove(old, ec);) {
  }
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (!out) fail("cannot write a fuzz input file");
}

std::string get_file(const std::string& rel, bool* found) {
  fs::path p = find_entry(drive_c(rel));
  // Without a match the exact path is tried; if that fails to open, the result is an empty string.
  std::ifstream in(p.empty() ? fs::path(drive_c(rel)) : p, std::ios::binary);
  if (found) *found = bool(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
