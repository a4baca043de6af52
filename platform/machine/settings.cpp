// The machine's settings: the catalogue of keys with their defaults, the
// machine.ini reader and the --set assignments.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/machine/machine.h"

namespace pc {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool parse_number(const std::string& v, long min, long max, long* out) {
  if (v.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  if (*end != 0 || n < min || n > max) return false;
  if (out) *out = n;
  return true;
}

bool one_of(const std::string& v, std::initializer_list<const char*> options) {
  for (const char* o : options)
    if (v == o) return true;
  return false;
}

}  // namespace

const std::vector<SettingInfo>& setting_catalogue() {
  static const std::vector<SettingInfo> cat = {
      {"dos.version", "6.22", "DOS version the programs see, MAJOR.MINOR as DOS reports it (3.30, 5.0, 6.22)"},
      {"dos.cwd", "C:\\", "current drive and directory when a program starts (C:\\DIST)"},
      {"display.adapter", "vga",
       "adapter that graphics detection reports: vga, ega, ega64, egamono, cga, mcga, hercules, ibm8514, pc3270, none"},
      {"display.frontend", "auto",
       "what shows the machine when dospc is not headless: terminal, window, or auto (the terminal when standard input and output are one, else the window when a display is reachable)"},
      {"display.blink", "on", "window: blinking characters and the cursor blink (on) or stay shown (off)"},
      {"display.scale", "auto", "window: start size in multiples of 640x480 (1-8), or auto (the largest that fits the screen, at most 2)"},
      {"display.sixel", "auto",
       "terminal: graphics as a sixel image (on), as half blocks (off), or auto (sixel when the terminal says it has it)"},
      {"clock.mode", "auto", "real, virtual (waits are instant and traced) or auto (virtual when headless, real otherwise)"},
      {"memory.far_blocks", "2000", "how many 256-byte far-memory blocks can be had at once"},
      {"bios.restart", "reset",
       "what the jump to the reset entry FFFFh:0000h does: reset (the machine restarts) or return (the jump comes back, as on a board whose reset fails)"},
      {"lpt1.status", "0x90", "status byte of LPT1 (0x90 ready, 0x30 paper out, 0x01 time-out, 0x08 I/O error, 0x00 nothing attached)"},
      {"lpt1.output", "lpt1.prn", "where LPT1's bytes go: a file in the machine directory, device:/dev/usb/lp0, pipe:COMMAND, or none"},
      {"lpt1.status_after", "", "COUNT:STATUS, the status byte LPT1 takes after COUNT bytes (empty: never changes)"},
      {"lpt1.byte_ms", "0", "machine time in ms that sending one byte to LPT1 takes (virtual clock)"},
      {"lpt2.status", "0x90", "status byte of LPT2"},
      {"lpt2.output", "lpt2.prn", "where LPT2's bytes go"},
      {"lpt2.status_after", "", "COUNT:STATUS for LPT2"},
      {"lpt2.byte_ms", "0", "ms per byte on LPT2"},
      {"lpt3.status", "0x90", "status byte of LPT3"},
      {"lpt3.output", "lpt3.prn", "where LPT3's bytes go"},
      {"lpt3.status_after", "", "COUNT:STATUS for LPT3"},
      {"lpt3.byte_ms", "0", "ms per byte on LPT3"},
      {"faults.op", "none",
       "kind of host file operation the fault injector fails: none, any, open, read, write, seek, size, close, delete, "
       "rename, mkdir, rmdir, chdir, find, attrib, exists"},
      {"faults.at", "1", "the first operation of that kind that fails (1 = the first one of the run)"},
      {"faults.count", "1", "how many operations fail from there on (0 = every one)"},
      {"faults.error", "5", "DOS error number the failed operation reports (5 Permission denied, 28 disk full)"},
  };
  return cat;
}

SettingMap settings_defaults() {
  SettingMap m;
  for (const auto& s : setting_catalogue()) m[s.key] = s.def;
  return m;
}

bool settings_check(const std::string& key, const std::string& v, std::string& err) {
  auto known = std::find_if(setting_catalogue().begin(), setting_catalogue().end(),
                            [&](const SettingInfo& s) { return key == s.key; });
  if (known == setting_catalogue().end()) {
    err = "unknown setting '" + key + "'";
    return false;
  }
  bool ok = true;
  const std::string field = key.substr(key.find('.') + 1);
  if (key == "dos.version") {
    size_t dot = v.find('.');
    ok = dot != std::string::npos && parse_number(v.substr(0, dot), 2, 99, nullptr) &&
         v.substr(dot + 1).find_first_not_of("0123456789") == std::string::npos &&
         parse_number(v.substr(dot + 1), 0, 99, nullptr) && v[0] != '0';
    if (!ok) err = "dos.version must be MAJOR.MINOR, for example 6.22, got '" + v + "'";
  } else if (key == "dos.cwd") {
    ok = v.size() >= 3 && std::isalpha((unsigned char)v[0]) && v[1] == ':' && (v[2] == '\\' || v[2] == '/');
    if (!ok) err = "dos.cwd must be a drive and an absolute directory, for example C:\\DIST, got '" + v + "'";
  } else if (key == "display.adapter") {
    ok = one_of(v, {"vga", "ega", "ega64", "egamono", "cga", "mcga", "hercules", "ibm8514", "pc3270", "none"});
    if (!ok) err = "display.adapter: unknown adapter '" + v + "'";
  } else if (key == "display.frontend") {
    ok = one_of(v, {"auto", "terminal", "window"});
    if (!ok) err = "display.frontend must be auto, terminal or window, got '" + v + "'";
  } else if (key == "display.sixel") {
    ok = one_of(v, {"auto", "on", "off"});
    if (!ok) err = "display.sixel must be auto, on or off, got '" + v + "'";
  } else if (key == "display.blink") {
    ok = one_of(v, {"on", "off"});
    if (!ok) err = "display.blink must be on or off, got '" + v + "'";
  } else if (key == "display.scale") {
    ok = v == "auto" || parse_number(v, 1, 8, nullptr);
    if (!ok) err = "display.scale must be auto or 1-8, got '" + v + "'";
  } else if (key == "bios.restart") {
    ok = one_of(v, {"reset", "return"});
    if (!ok) err = "bios.restart must be reset or return, got '" + v + "'";
  } else if (key == "clock.mode") {
    ok = one_of(v, {"auto", "real", "virtual"});
    if (!ok) err = "clock.mode must be real, virtual or auto, got '" + v + "'";
  } else if (key == "memory.far_blocks" || field == "byte_ms" || key == "faults.count") {
    ok = parse_number(v, 0, 1000000000L, nullptr);
    if (!ok) err = key + " must be a number of 0 or more, got '" + v + "'";
  } else if (key == "faults.at") {
    ok = parse_number(v, 1, 1000000000L, nullptr);
    if (!ok) err = key + " must be a number of 1 or more, got '" + v + "'";
  } else if (field == "status" || key == "faults.error") {
    ok = parse_number(v, 0, 255, nullptr);
    if (!ok) err = key + " must be a byte (0-255, 0x.. allowed), got '" + v + "'";
  } else if (field == "status_after") {
    size_t colon = v.find(':');
    ok = v.empty() || (colon != std::string::npos && parse_number(v.substr(0, colon), 0, 2000000000L, nullptr) &&
                       parse_number(v.substr(colon + 1), 0, 255, nullptr));
    if (!ok) err = key + " must be COUNT:STATUS, for example 100:0x30, got '" + v + "'";
  } else if (key == "faults.op") {
    ok = one_of(v, {"none", "any", "open", "read", "write", "seek", "size", "close", "delete", "rename", "mkdir",
                    "rmdir", "chdir", "find", "attrib", "exists"});
    if (!ok) err = "faults.op: unknown operation '" + v + "'";
  }
  return ok;
}

bool settings_apply(const std::string& assignment, SettingMap& out, std::string& err) {
  size_t eq = assignment.find('=');
  if (eq == std::string::npos) {
    err = "--set needs SECTION.KEY=VALUE, got '" + assignment + "'";
    return false;
  }
  std::string key = lower(trim(assignment.substr(0, eq)));
  std::string value = trim(assignment.substr(eq + 1));
  if (!settings_check(key, value, err)) return false;
  out[key] = value;
  return true;
}

bool settings_parse_ini(const std::string& text, const std::string& name, SettingMap& out, std::string& err) {
  std::istringstream in(text);
  std::string line, section;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = trim(line);
    auto fail = [&](const std::string& why) {
      err = name + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      if (t.back() != ']' || t.size() < 3) return fail("malformed section header '" + t + "'");
      section = lower(trim(t.substr(1, t.size() - 2)));
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) return fail("expected 'key = value' or '[section]', got '" + t + "'");
    if (section.empty()) return fail("setting outside a [section]: '" + t + "'");
    std::string key = section + "." + lower(trim(t.substr(0, eq)));
    std::string value = trim(t.substr(eq + 1));
    std::string why;
    if (!settings_check(key, value, why)) return fail(why);
    out[key] = value;
  }
  return true;
}

std::string settings_to_ini(const SettingMap& s) {
  std::string out, section;
  for (const auto& [key, value] : s) {
    std::string sec = key.substr(0, key.find('.'));
    if (sec != section) {
      out += "[" + sec + "]\n";
      section = sec;
    }
    out += key.substr(key.find('.') + 1) + " = " + value + "\n";
  }
  return out;
}

std::string settings_default_ini() {
  std::string out =
      "; machine.ini: the settings of this virtual PC. Every key is listed with its\n"
      "; default; a run can override any of them with dospc --set SECTION.KEY=VALUE.\n";
  std::string section;
  for (const auto& s : setting_catalogue()) {
    std::string key = s.key;
    std::string sec = key.substr(0, key.find('.'));
    if (sec != section) {
      out += "\n[" + sec + "]\n";
      section = sec;
    }
    out += "; " + std::string(s.doc) + "\n";
    out += key.substr(key.find('.') + 1) + " = " + s.def + "\n";
  }
  return out;
}

}  // namespace pc
