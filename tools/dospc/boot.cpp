// The machine's boot: the BIOS power-on screen, DOS's start message, then
// the programs that the INSTALL= lines of C:\CONFIG.SYS name, one after the
// other in the order of the file, as DOS loads them, and last the command
// interpreter that the SHELL= line names (C:\COMMAND.COM without one).
#include "tools/dospc/boot.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/cast_recorder.h"
#include "frontend/terminal_frontend.h"
#include "frontend/window_client.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/devices/speaker_sound.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_exec.h"
#include "platform/dos_stream.h"
#include "platform/machine/machine.h"
#include "platform/restart.h"
#include "platform/events/machine_events.h"
#include "tools/dospc/run_program.h"

namespace dospc {
namespace {

// DOS 6 waits this long after its start message for F5 or F8 unless
// SWITCHES=/F asks it not to.
constexpr unsigned kStartKeyPauseMs = 2000;
// How long the BIOS lines stay before DOS starts.
constexpr unsigned kPostPauseMs = 600;

struct ConfigLine {
  int number;            // 1-based line of CONFIG.SYS
  std::string keyword;   // upper case
  std::string value;     // after the '=' (or blank), leading blanks skipped
};

void teletype(const std::string& text) { con_teletype(text.data(), unsigned(text.size())); }

std::string upper(std::string s) {
  for (char& c : s) c = pc::dos_upper(c);
  return s;
}

// CONFIG.SYS as DOS reads it: each line a keyword, '=' or a blank, a value.
// Comment lines (REM, ';') and menu block headers ("[MENU]") carry no
// command. A missing file gives no lines.
std::vector<ConfigLine> read_config_sys() {
  std::vector<ConfigLine> lines;
  DOSFILE* f = dos_fopen("C:\\CONFIG.SYS", "rt");
  if (!f) return lines;
  std::string text;
  for (int ch; (ch = dos_fgetc(f)) != DOS_EOF;) text += char(ch);
  dos_fclose(f);
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() : nl + 1;
    ++number;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == ';' || line[i] == '[') continue;
    size_t k = i;
    while (k < line.size() && std::strchr(" \t=?", line[k]) == nullptr) ++k;
    ConfigLine c{number, upper(line.substr(i, k - i)), ""};
    if (c.keyword == "REM") continue;
    // "INSTALL?=" is DOS 6's ask-before-loading form; it loads the same program.
    while (k < line.size() && std::strchr(" \t?", line[k])) ++k;
    if (k < line.size() && line[k] == '=') ++k;
    while (k < line.size() && std::strchr(" \t", line[k])) ++k;
    c.value = line.substr(k);
    lines.push_back(c);
  }
  return lines;
}

std::vector<std::string> split_words(const std::string& s) {
  std::vector<std::string> words;
  size_t i = 0;
  while ((i = s.find_first_not_of(" \t", i)) != std::string::npos) {
    size_t end = s.find_first_of(" \t", i);
    words.push_back(s.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end;
  }
  return words;
}

void power_on_screen(bool warm) {
  con_window(1, 1, 80, 25);
  con_text_color(7);
  con_text_background(0);
  con_clear();
  teletype("Virtual PC BIOS\r\n\r\n");
  // The memory test runs on a cold start; the warm-start flag skips it.
  teletype(warm ? "Warm start\r\n" : "Memory test: 640K OK\r\n");
  clk_wait(kPostPauseMs);
  teletype("\r\nStarting DOS...\r\n\r\n");
}

}  // namespace

void cold_start(pc::MachineState* st) {
  pc::machine_text_mode(st);
  if (st->speaker_hz) pc::speaker_set(st, 0, st->time_ms, pc::host_now_ns());
  st->far_blocks_used = 0;
  st->gfx_active_page = st->gfx_visual_page = 0;
  std::memset(st->gfx_pages, 0, sizeof st->gfx_pages);
  st->current_drive = 2;
  for (auto& cwd : st->cwd) std::strcpy(cwd, "\\");
  st->restart_pending = 0;
}

namespace {

const char* const kDefaultShell = "C:\\COMMAND.COM";

#ifndef DOSPC_LIBEXEC_DIR  // the build sets it from CMAKE_INSTALL_LIBEXECDIR
#define DOSPC_LIBEXEC_DIR "libexec/dospc"
#endif

// The interpreter this launcher was built with: beside it in the build's
// bin/, or where cmake --install put it (PREFIX/libexec/dospc).
std::string built_shell() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  for (const std::filesystem::path& shell :
       {self.parent_path() / "command", self.parent_path().parent_path() / DOSPC_LIBEXEC_DIR / "command"})
    if (std::filesystem::is_regular_file(shell, ec)) return shell.string();
  return "";
}

// A drive without C:\COMMAND.COM gets the built interpreter, as a DOS
// installation puts its own on the boot drive.
void provide_default_shell() {
  std::string host;
  int err = 0;
  if (pc::dos_host_path_of(kDefaultShell, host, err)) return;
  std::string built = built_shell();
  std::string root = pc::dos_drive_root(2);
  std::error_code ec;
  if (!built.empty() && !root.empty())
    std::filesystem::copy_file(built, root + "/COMMAND.COM", std::filesystem::copy_options::skip_existing, ec);
}

// The command interpreter of the SHELL= line (the last one counts), started
// as the primary one (/P: it runs C:\AUTOEXEC.BAT). Its end is the run's end.
int start_shell(const std::vector<ConfigLine>& config, const std::string& machine_dir) {
  std::vector<std::string> words = {kDefaultShell, "/P"};
  int line = 0;
  for (const auto& c : config)
    if (c.keyword == "SHELL" && !split_words(c.value).empty()) {
      words = split_words(c.value);
      line = c.number;
    }
  if (upper(words[0]) == kDefaultShell) provide_default_shell();
  std::string host;
  int err = 0;
  if (!pc::dos_host_path_of(words[0].c_str(), host, err) || !pc::host_is_program(host)) {
    pc::MachineEvent(pc::EV_BOOT_MISSING).dos_text("program", words[0]).num("line", line).raise();
    teletype("Bad or missing Command Interpreter: " + words[0] + "\r\n");
    return 0;
  }
  std::vector<std::string> args(words.begin() + 1, words.end());
  return run_program(host, words[0], args, machine_dir);
}

// The power-on screen, the INSTALL= lines and the command interpreter.
int boot_programs(const std::string& machine_dir) {
  bool warm = bios_reset_flag() == BIOS_RESET_WARM;
  pc::MachineEvent(pc::EV_BOOT).str("kind", warm ? "warm" : "cold").raise();
  power_on_screen(warm);

  std::vector<ConfigLine> config = read_config_sys();
  bool fast = false;
  for (const auto& c : config)
    if (c.keyword == "SWITCHES" && upper(c.value).find("/F") != std::string::npos) fast = true;
  if (!fast) clk_wait(kStartKeyPauseMs);

  for (const auto& c : config) {
    if (c.keyword != "INSTALL" && c.keyword != "INSTALLHIGH") continue;
    if (pc::terminal_frontend_left(pc::proc().frontend.get())) return pc::EXIT_LEFT;
    std::vector<std::string> words = split_words(c.value);
    std::string host;
    int err = 0;
    if (words.empty() || !pc::dos_host_path_of(words[0].c_str(), host, err) || !pc::host_is_program(host)) {
      // DOS's own complaint, and the boot goes on with the next line.
      std::string name = words.empty() ? "" : words[0];
      pc::MachineEvent(pc::EV_BOOT_MISSING).dos_text("program", name).num("line", c.number).raise();
      teletype("Bad or missing " + name + "\r\nError in CONFIG.SYS line " + std::to_string(c.number) + "\r\n");
      continue;
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    int status = run_program(host, words[0], args, machine_dir);
    if (status == pc::EXIT_STALLED || status == pc::EXIT_RESTARTED || status == pc::EXIT_LEFT) return status;
  }
  if (pc::setting("boot.shell") == "none") return 0;
  return start_shell(config, machine_dir);
}

}  // namespace

int boot_machine(const std::string& machine_dir) {
  // A person watching sees the power-on screen; the programs of the boot
  // join this terminal session and draw on from its last frame.
  std::unique_ptr<pc::Frontend> shown = pc::window_client_open(pc::proc().st);
  if (!shown) shown = pc::terminal_frontend_open(pc::proc().st, false);
  pc::machine_set_frontend(std::move(shown));
  std::unique_ptr<pc::EventSubscriber> recorder = pc::cast_recorder_open(pc::proc().st);
  if (recorder) pc::event_subscribe(recorder.get());
  int status = boot_programs(machine_dir);
  if (status == 0 && pc::terminal_frontend_left(pc::proc().frontend.get())) status = pc::EXIT_LEFT;
  pc::MachineEvent(pc::EV_BOOT_END).raise();
  if (recorder) pc::event_unsubscribe(recorder.get());
  pc::machine_set_frontend(nullptr);
  return status;
}

}  // namespace dospc
