// dospc new: the machine of README's first steps, made without the
// repository's scripts.
#include "tools/dospc/new_machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/machine/machine.h"

namespace fs = std::filesystem;

namespace dospc {

// A DOSPC_DIST that is set and not empty decides alone: when it holds no install.exe the call
// fails and does not fall back to the places beside the launcher. An empty DOSPC_DIST counts as
// unset.
bool find_distribution(std::string& dir, std::string& err) {
  const char* env = std::getenv("DOSPC_DIST");
  if (env && *env) {
    if (fs::exists(fs::path(env) / "install.exe")) {
      dir = env;
      return true;
    }
    err = "DOSPC_DIST=" + std::string(env) + " holds no install.exe";
    return false;
  }
  std::error_code ec;
  // The link names the running binary itself, so the result does not depend on how the launcher
  // was called, by PATH, relative path or symlink.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    err = "cannot find the launcher's own directory: " + ec.message();
    return false;
  }
  // Two steps up drop the file name and its directory: /opt/x/bin/dospc gives /opt/x, and the
  // candidates are /opt/x/dist and then /opt/x/share/dospc/dist.
  fs::path prefix = exe.parent_path().parent_path();
  std::string looked;
  for (fs::path candidate : {prefix / "dist", prefix / "share" / "dospc" / "dist"}) {
    if (fs::exists(candidate / "install.exe", ec)) {
      dir = candidate.string();
      return true;
    }
    looked += (looked.empty() ? "" : ", ") + candidate.string();
  }
  err = "no distribution found (looked in " + looked + "; DOSPC_DIST names another)";
  return false;
}

namespace {

// An ordinary DOS 6.22 start-up file, with DOS line ends.
const char kConfigSys[] =
    "DEVICE=C:\\DOS\\SETVER.EXE\r\n"
    "DEVICE=C:\\DOS\\HIMEM.SYS\r\n"
    "DOS=HIGH\r\n"
    "FILES=30\r\n"
    "BUFFERS=20\r\n"
    "STACKS=9,256\r\n"
    "LASTDRIVE=E\r\n";

bool write_file(const fs::path& path, const std::string& text, std::string& err) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write that fails only then still shows in the stream state
  // tested next.
  out.close();
  if (!out) err = "cannot write " + path.string();
  return bool(out);
}

bool make(const fs::path& dir, const std::string& dist, std::string& err) {
  std::error_code ec;
  fs::path dist_dir = dir / "drives" / "c" / "DIST";
  fs::create_directories(dist_dir, ec);
  if (ec) {
    err = "cannot make " + dist_dir.string() + ": " + ec.message();
    return false;
  }
  // A directory that cannot be opened makes this loop run zero times and leaves the reason in ec,
  // which is why ec is tested after the loop.
  for (const auto& entry : fs::directory_iterator(dist, ec)) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), dist_dir / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) {
      err = "cannot copy " + entry.path().string() + ": " + ec.message();
      return false;
    }
  }
  if (ec) {
    err = "cannot read " + dist + ": " + ec.message();
    return false;
  }
  if (!write_file(dir / "drives" / "c" / "CONFIG.SYS", kConfigSys, err)) return false;

  // Every setting at its default, but DOS 6.22 and the current directory C:\DIST.
  std::string ini = pc::settings_default_ini();
  // The newline in front ties each match to the start of a line, so a longer key that merely ends
  // in "version" is not hit.
  for (auto [from, to] : {std::pair<std::string, std::string>{"\nversion = ", "\nversion = 6.22"},
                          {"\ncwd = ", "\ncwd = C:\\DIST"}}) {
    size_t at = ini.find(from);
    if (at == std::string::npos) {
      err = "the default machine.ini has no line '" + from.substr(1) + "'";
      return false;
    }
    // The search for the line's end starts at + 1 to step over the matched newline; the closing
    // newline stays. For example "\ncwd = C:\\\n" becomes "\ncwd = C:\\DIST\n".
    ini.replace(at, ini.find('\n', at + 1) - at, to);
  }
  return write_file(dir / "machine.ini", ini, err);
}

}  // namespace

int new_machine_command(const std::string& dir) {
  std::error_code ec;
  // A directory that is there may hold a person's files: never touched.
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
    std::fprintf(stderr, "dospc new: %s exists; it makes only a machine that is not there yet\n", dir.c_str());
    return 1;
  }
  std::string dist, err;
  if (!find_distribution(dist, err) || !make(dir, dist, err)) {
    std::fprintf(stderr, "dospc new: %s\n", err.c_str());
    return 1;
  }
  std::printf("Made %s: C:\\DIST holds the distribution (from %s).\n", dir.c_str(), dist.c_str());
  return 0;
}

}  // namespace dospc
