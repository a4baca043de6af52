// The machine's boot: the BIOS power-on screen, DOS's start message, then
// the programs that the INSTALL= lines of C:\CONFIG.SYS name, one after the
// other in the order of the file, as DOS loads them.
#include "tools/dospc/boot.h"

#include <cstring>
#include <string>
#include <vector>

#include "frontend/terminal_frontend.h"
#include "frontend/window_client.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos_stream.h"
#include "platform/machine/machine.h"
#include "platform/restart.h"
#include "platform/recorder/trace.h"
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
  st->kbd_head = st->kbd_tail = 0;
  st->speaker_hz = 0;
  st->far_blocks_used = 0;
  st->gfx_active_page = st->gfx_visual_page = 0;
  std::memset(st->gfx_pages, 0, sizeof st->gfx_pages);
  st->current_drive = 2;
  for (auto& cwd : st->cwd) std::strcpy(cwd, "\\");
}

namespace {

// The power-on screen and the INSTALL= lines.
int boot_programs(const std::string& machine_dir) {
  bool warm = bios_reset_flag() == BIOS_RESET_WARM;
  pc::TraceEvent("boot").str("kind", warm ? "warm" : "cold").emit();
  power_on_screen(warm);

  std::vector<ConfigLine> config = read_config_sys();
  bool fast = false;
  for (const auto& c : config)
    if (c.keyword == "SWITCHES" && upper(c.value).find("/F") != std::string::npos) fast = true;
  if (!fast) clk_wait(kStartKeyPauseMs);

  for (const auto& c : config) {
    if (c.keyword != "INSTALL" && c.keyword != "INSTALLHIGH") continue;
    std::vector<std::string> words = split_words(c.value);
    std::string host;
    int err = 0;
    if (words.empty() || !pc::dos_host_path_of(words[0].c_str(), host, err)) {
      // DOS's own complaint, and the boot goes on with the next line.
      std::string name = words.empty() ? "" : words[0];
      pc::TraceEvent("boot_missing").str("program", name).num("line", c.number).emit();
      teletype("Bad or missing " + name + "\r\nError in CONFIG.SYS line " + std::to_string(c.number) + "\r\n");
      continue;
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    int status = run_program(host, words[0], args, machine_dir);
    if (status == pc::EXIT_STALLED || status == pc::EXIT_RESTARTED) return status;
  }
  return 0;
}

}  // namespace

int boot_machine(const std::string& machine_dir) {
  // A person watching sees the power-on screen; the programs of the boot
  // join this terminal session and draw on from its last frame.
  pc::Process& p = pc::proc();
  p.frontend = pc::window_client_open(p.st);
  if (!p.frontend) p.frontend = pc::terminal_frontend_open(p.st);
  int status = boot_programs(machine_dir);
  if (p.frontend) p.frontend->flush(pc::Frontend::END);
  p.frontend.reset();
  return status;
}

}  // namespace dospc
