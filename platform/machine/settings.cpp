// The machine's settings: the catalogue, where each key is declared once
// with its default, its description and its rule; the machine.ini reader
// and the --set assignments check against it. docs/machine.md's table is
// kept in step with it by a test.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/devices/leave_key.h"
#include "platform/devices/lpt_sink.h"
#include "platform/machine/machine.h"

namespace pc {
namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 0x7F can be. Keys, section names and word values pass through here, so they
// compare without regard to case.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// Carriage return is among the stripped characters, so a line from a CRLF file ends up the same as
// one from an LF file. Inner spaces stay: "  a b \r" gives b = 2, e = 4 and the three characters
// "a b".
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Base 0 lets strtol read decimal, 0x hex and octal with a leading 0. The whole string must be
// used up, so "12ms" is refused. A number too large for long is clamped to LONG_MAX, which is
// above the upper limits passed in this file, so it fails the range test. `out` may be null when
// only the check matters, and it is left alone on failure.
bool parse_number(const std::string& v, long min, long max, long* out) {
  if (v.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  if (*end != 0 || n < min || n > max) return false;
  if (out) *out = n;
  return true;
}

// For "6.22" the parts are 6, within 2-99, and 22, within 0-99. The digits-only test on the minor
// part keeps out signs, hex and a second dot, which parse_number alone would partly let through;
// the test of v[0] refuses a major part with a leading zero, so it is never read as octal or hex.
bool check_version(const std::string& v, std::string& why) {
  size_t dot = v.find('.');
  bool ok = dot != std::string::npos && parse_number(v.substr(0, dot), 2, 99, nullptr) &&
            v.substr(dot + 1).find_first_not_of("0123456789") == std::string::npos &&
            parse_number(v.substr(dot + 1), 0, 99, nullptr) && v[0] != '0';
  if (!ok) why = "must be MAJOR.MINOR, for example 6.22";
  return ok;
}

// Only the form is checked, not whether the directory exists. "C:" is too short and "C:DIST" has
// no slash in third place, so both are refused; a forward slash is accepted as well as a
// backslash. The size test comes first because it makes the three index accesses valid.
bool check_cwd(const std::string& v, std::string& why) {
  bool ok = v.size() >= 3 && std::isalpha((unsigned char)v[0]) && v[1] == ':' && (v[2] == '\\' || v[2] == '/');
  if (!ok) why = "must be a drive and an absolute directory, for example C:\\DIST";
  return ok;
}

// Empty passes, which is the default and means the status never changes. Otherwise the first colon
// splits the value: "100:0x30" gives count 100 and status 48. A second colon lands in the status
// part and fails there, since parse_number accepts no trailing text.
bool check_status_after(const std::string& v, std::string& why) {
  size_t colon = v.find(':');
  bool ok = v.empty() || (colon != std::string::npos && parse_number(v.substr(0, colon), 0, 2000000000L, nullptr) &&
                          parse_number(v.substr(colon + 1), 0, 255, nullptr));
  if (!ok) why = "must be COUNT:STATUS, for example 100:0x30";
  return ok;
}

// A printer output: a file name stays in the machine directory; a host
// file elsewhere must be written as file:/PATH.
bool check_output(const std::string& v, std::string& why) {
  std::string path;
  // Values that name no file skip the path check. Everything else, including the file: and jobs:
  // forms, goes to lpt_output_file, which is called with an empty directory and whose resulting
  // path is dropped: only its verdict counts here.
  bool named_file = !(v.empty() || v == "none" || v.rfind("device:", 0) == 0 || v.rfind("pipe:", 0) == 0);
  bool ok = !named_file || lpt_output_file(v, "", path);
  if (!ok) why = ": a file name stays in the machine directory (no '..', not absolute); write file:/PATH for a host file";
  return ok;
}

// The window's start size: auto or a scale of 1-8.
bool check_scale(const std::string& v, std::string& why) {
  bool ok = v == "auto" || parse_number(v, 1, 8, nullptr);
  if (!ok) why = "must be auto or 1-8";
  return ok;
}

// A speaker output: a word, or wav:FILE.
bool check_speaker_output(const std::string& v, std::string& why) {
  // The size test refuses a bare "wav:" with no file name after its four characters. These words
  // are compared as written, since check_value folds case only for WORDS rules.
  bool ok = v == "auto" || v == "sdl" || v == "bell" || v == "none" || (v.rfind("wav:", 0) == 0 && v.size() > 4);
  if (!ok) why = "must be auto, sdl, bell, wav:FILE or none";
  return ok;
}

// The leave key's parser words its own complaint, starting with the key.
bool check_leave_key(const std::string& v, std::string& why) {
  std::string err;
  if (leave_key_parse(v, nullptr, err)) return true;
  // The \x01 mark tells check_value that the message already names the key, so it must not put the
  // key in front again. It is stripped before the user sees the text.
  why = "\x01" + err;
  return false;
}

// Upper limit for the open-ended number settings. It fits a 32-bit long, so the range test works
// the same whatever the size of long.
constexpr long kMany = 1000000000L;

// `list` holds the allowed words separated by spaces, because check_value splits it with a stream
// and shows it unchanged in the error message. A word that itself contains a space could therefore
// never match.
SettingRule words(const char* list) { return SettingRule{SettingRule::WORDS, list, 0, 0, nullptr}; }
SettingRule number(long min, long max) { return SettingRule{SettingRule::NUMBER, nullptr, min, max, nullptr}; }
SettingRule byte_value() { return number(0, 255); }
// The check returns false to refuse a value and must then leave a reason in its second argument,
// since check_value builds the error message from it and looks at its first character.
SettingRule custom(bool (*check)(const std::string&, std::string&)) {
  return SettingRule{SettingRule::CUSTOM, nullptr, 0, 0, check};
}

// Every key, in the order machine.ini lists them.
std::vector<SettingInfo> make_catalogue() {
  // Each entry is key, default, description and rule. Keys of one section must stay next to each
  // other: settings_ini_text starts a new header whenever the section changes, so a stray key
  // would give the section a second header. Defaults are stored by settings_defaults without being
  // checked, so a new one has to satisfy its own rule, or the generated machine.ini would be
  // refused when read back.
  return {
      {"dos.version", "6.22", "DOS version the programs see, MAJOR.MINOR as DOS reports it (3.30, 5.0, 6.22)",
       custom(check_version)},
      {"dos.cwd", "C:\\", "current drive and directory when a program starts (C:\\DIST)", custom(check_cwd)},
      {"boot.shell", "config",
       "what a boot starts after the INSTALL= lines: config (the SHELL= line of CONFIG.SYS, else C:\\COMMAND.COM) "
       "or none (the run ends there, back to the host)",
       words("config none")},
      {"display.adapter", "vga",
       "adapter that graphics detection reports: vga, ega, ega64, egamono, cga, mcga, hercules, ibm8514, pc3270, none",
       words("vga ega ega64 egamono cga mcga hercules ibm8514 pc3270 none")},
      {"display.frontend", "auto",
       "what shows the machine when dospc is not headless: terminal, window, or auto (the terminal when standard input and output are one, else the window when a display is reachable)",
       words("auto terminal window")},
      {"display.blink", "on", "window: blinking characters and the cursor blink (on) or stay shown (off)",
       words("on off")},
      {"display.scale", "auto", "window: start size in multiples of 640x480 (1-8), or auto (the largest that fits the screen, at most 2)",
       custom(check_scale)},
      {"display.sixel", "auto",
       "terminal: graphics as a sixel image (on), as half blocks (off), or auto (sixel when the terminal says it has it)",
       words("auto on off")},
      {"clock.mode", "auto", "real, virtual (waits are instant and traced) or auto (virtual when headless, real otherwise)",
       words("auto real virtual")},
      {"memory.far_blocks", "2000", "how many 256-byte far-memory blocks can be had at once", number(0, kMany)},
      {"bios.restart", "reset",
       "what the jump to the reset entry FFFFh:0000h does: reset (the machine restarts) or return (the jump comes back, as on a board whose reset fails)",
       words("reset return")},
      {"lpt1.status", "0x90", "status byte of LPT1 (0x90 ready, 0x30 paper out, 0x01 time-out, 0x08 I/O error, 0x00 nothing attached)", byte_value()},
      {"lpt1.output", "lpt1.prn", "where LPT1's bytes go: a file in the machine directory, file:/HOST/PATH, jobs:DIR (a file per job), device:/dev/usb/lp0, pipe:COMMAND (run per job), or none", custom(check_output)},
      {"lpt1.status_after", "", "COUNT:STATUS, the status byte LPT1 takes after COUNT bytes (empty: never changes)", custom(check_status_after)},
      {"lpt1.byte_ms", "0", "machine time in ms that sending one byte to LPT1 takes (virtual clock)", number(0, kMany)},
      {"lpt1.job_idle_ms", "5000", "machine time in ms without a byte after which LPT1's print job ends (0: at the program's end only)", number(0, kMany)},
      {"lpt2.status", "0x90", "status byte of LPT2", byte_value()},
      {"lpt2.output", "lpt2.prn", "where LPT2's bytes go", custom(check_output)},
      {"lpt2.status_after", "", "COUNT:STATUS for LPT2", custom(check_status_after)},
      {"lpt2.byte_ms", "0", "ms per byte on LPT2", number(0, kMany)},
      {"lpt2.job_idle_ms", "5000", "ms without a byte that end a job on LPT2", number(0, kMany)},
      {"lpt3.status", "0x90", "status byte of LPT3", byte_value()},
      {"lpt3.output", "lpt3.prn", "where LPT3's bytes go", custom(check_output)},
      {"lpt3.status_after", "", "COUNT:STATUS for LPT3", custom(check_status_after)},
      {"lpt3.byte_ms", "0", "ms per byte on LPT3", number(0, kMany)},
      {"lpt3.job_idle_ms", "5000", "ms without a byte that end a job on LPT3", number(0, kMany)},
      {"speaker.volume", "20", "loudness of the speaker's square wave, 0-100 (100 is full scale, which is harsh)",
       number(0, 100)},
      {"speaker.output", "auto",
       "where the speaker sounds: auto (the host's sound system when one is reachable, else the terminal bell in a "
       "terminal, else nowhere), sdl, bell, wav:FILE (a WAV file in the machine directory, on the machine's clock) or none",
       custom(check_speaker_output)},
      {"terminal.leave_key", "ctrl+]",
       "the host key that ends the run in a terminal: ctrl+LETTER, ctrl+] ctrl+\\ ctrl+^ ctrl+_, alt+LETTER, alt+DIGIT or none",
       custom(check_leave_key)},
      {"terminal.colours", "auto", "colours of graphics in a terminal: auto (from COLORTERM and terminfo), 24bit, 256 or 16",
       words("auto 24bit 256 16")},
      {"faults.op", "none",
       "kind of host file operation the fault injector fails: none, any, open, read, write, seek, size, close, delete, "
       "rename, mkdir, rmdir, chdir, find, attrib, exists",
       words("none any open read write seek size close delete rename mkdir rmdir chdir find attrib exists")},
      {"faults.at", "1", "the first operation of that kind that fails (1 = the first one of the run)", number(1, kMany)},
      {"faults.count", "1", "how many operations fail from there on (0 = every one)", number(0, kMany)},
      {"faults.error", "5", "DOS error number the failed operation reports (5 Permission denied, 28 disk full)",
       byte_value()},
      {"faults.action", "fail",
       "what the picked operations do: fail (they report faults.error) or kill (the program is killed by SIGKILL "
       "just before the first of them, as by a crash)",
       words("fail kill")},
  };
}

// The comparison is exact, so callers must pass the full SECTION.KEY in lower case; settings_apply
// and settings_parse_ini lower it first. The returned pointer stays valid because the catalogue is
// a static that is never changed.
const SettingInfo* find_setting(const std::string& key) {
  for (const SettingInfo& s : setting_catalogue())
    if (key == s.key) return &s;
  return nullptr;
}

// Checks `v` against the key's rule; a word is read without case and
// stored in lower case.
bool check_value(const SettingInfo& s, std::string& v, std::string& err) {
  const SettingRule& r = s.rule;
  std::string why;
  bool ok = true;
  switch (r.kind) {
    case SettingRule::TEXT: break;
    case SettingRule::WORDS: {
      // The value is compared as a whole with each listed word, so an empty value or two words in
      // one value match nothing. Only a match replaces `v`: "Auto" becomes "auto", while a refused
      // value keeps the user's spelling for the error message.
      std::string w = lower(v);
      std::istringstream list(r.words);
      ok = false;
      for (std::string option; list >> option;) ok = ok || option == w;
      if (ok) v = w;
      else why = std::string("must be one of: ") + r.words;
      break;
    }
    case SettingRule::NUMBER:
      // The number is checked but not converted: the text is kept as written, so "0x90" stays
      // "0x90" in the settings and whoever reads it must accept the same notations.
      ok = parse_number(v, r.min, r.max, nullptr);
      if (!ok) why = "must be a number from " + std::to_string(r.min) + " to " + std::to_string(r.max) + " (0x.. allowed)";
      break;
    case SettingRule::CUSTOM: ok = r.check(v, why); break;
  }
  // A reason that starts with ':' is a sentence of its own after the key;
  // one marked \x01 names the key itself.
  if (!ok && why[0] == '\x01') err = why.substr(1) + ", got '" + v + "'";
  else if (!ok) err = std::string(s.key) + (why[0] == ':' ? "" : " ") + why + ", got '" + v + "'";
  return ok;
}

// `value` is a copy that check_value may turn to lower case, and that normalised copy is what gets
// stored. `out` is touched only after the check has passed, so a refused assignment leaves the
// earlier value in place.
bool check_and_store(const std::string& key, std::string value, SettingMap& out, std::string& err) {
  const SettingInfo* s = find_setting(key);
  if (!s) {
    err = "unknown setting '" + key + "'";
    return false;
  }
  if (!check_value(*s, value, err)) return false;
  out[key] = value;
  return true;
}

}  // namespace

// Built on the first call and then shared. The static lives to the end of the process, so
// references to it and pointers to its entries can be kept.
const std::vector<SettingInfo>& setting_catalogue() {
  static const std::vector<SettingInfo> cat = make_catalogue();
  return cat;
}

SettingMap settings_defaults() {
  SettingMap m;
  for (const auto& s : setting_catalogue()) m[s.key] = s.def;
  return m;
}

// Runs the same path as a real assignment but stores into a map that is thrown away. The caller's
// value is not normalised, and the key has to be in lower case already.
bool settings_check(const std::string& key, const std::string& v, std::string& err) {
  SettingMap scratch;
  return check_and_store(key, v, scratch, err);
}

bool settings_apply(const std::string& assignment, SettingMap& out, std::string& err) {
  // The first '=' splits, so a value may contain more of them: "Speaker.Output = wav:a=b.wav" sets
  // speaker.output to "wav:a=b.wav".
  size_t eq = assignment.find('=');
  if (eq == std::string::npos) {
    err = "--set needs SECTION.KEY=VALUE, got '" + assignment + "'";
    return false;
  }
  std::string key = lower(trim(assignment.substr(0, eq)));
  std::string value = trim(assignment.substr(eq + 1));
  return check_and_store(key, value, out, err);
}

// Each setting is stored as soon as its line passes, so later lines win over earlier ones and over
// what `out` held before. On an error the lines already read remain in `out`; a caller that needs
// all or nothing should parse into a copy.
bool settings_parse_ini(const std::string& text, const std::string& name, SettingMap& out, std::string& err) {
  std::istringstream in(text);
  std::string line, section;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = trim(line);
    // Turns a reason into "NAME:LINE: reason" and returns false, so that a caller can report and
    // leave in one statement. Blank and comment lines are counted too, which keeps the number
    // equal to the one an editor shows.
    auto fail = [&](const std::string& why) {
      err = name + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    // A comment has to start its line. A ';' or '#' after a value is part of that value.
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      // The size test refuses "[]". A header holding only spaces gets through but leaves the
      // section empty, so the next setting is refused as being outside a section.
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
    if (!check_and_store(key, value, out, why)) return fail(why);
  }
  return true;
}

// Writes text that settings_parse_ini can read back. An empty value comes out as "status_after =
// ", which is trimmed to "status_after =" on reading and gives the empty value again.
std::string settings_to_ini(const SettingMap& s) {
  std::string out, section;
  for (const auto& [key, value] : s) {
    std::string sec = key.substr(0, key.find('.'));
    // A header is written only when the section differs from that of the key before, which relies
    // on the map yielding the keys of a section one after another.
    if (sec != section) {
      out += "[" + sec + "]\n";
      section = sec;
    }
    out += key.substr(key.find('.') + 1) + " = " + value + "\n";
  }
  return out;
}

// Walks the catalogue rather than `values`, so the order is the declared one, a key absent from
// `values` gets its default, and a key unknown to the catalogue is left out.
std::string settings_ini_text(const SettingMap& values) {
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
    auto v = values.find(key);
    out += "; " + std::string(s.doc) + "\n";
    // The default is shown only where the value differs from it. With speaker.volume at 35 the
    // description is followed by "; default: 20" and "volume = 35"; at 20 the middle line is
    // missing.
    if (v != values.end() && v->second != s.def) out += "; default: " + std::string(s.def) + "\n";
    out += key.substr(key.find('.') + 1) + " = " + (v == values.end() ? std::string(s.def) : v->second) + "\n";
  }
  return out;
}

std::string settings_default_ini() { return settings_ini_text(settings_defaults()); }

}  // namespace pc
