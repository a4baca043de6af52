// Key script parsing: plain characters, {Name} keys, {#N} character codes,
// and the {wait} / {at N} markers that start a new group of keys.
#include "tools/dospc/key_script.h"

#include "platform/machine/state_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/video/cp437.h"
#include "platform/devices/kbd_ring.h"
#include "platform/devices/pc_keys.h"

namespace dospc {
namespace {

// Turns key script text into BIOS key words and loads them into the machine. parse_key_script
// works on the text alone: plain characters go through next_utf8 and key_word_of_char, markers
// through the name table or parse_decimal, and the words land in the typed-ahead list or the
// newest group. install_key_script then pushes the first list into the keyboard ring and packs the
// groups into fixed arrays in the machine state. Parsing must succeed first, since installing
// takes its result as it stands.
struct NamedKey {
  const char* name;
  uint16_t word;
};

// Real PC scan codes; extended keys have character 0.
const NamedKey kNamedKeys[] = {
    {"esc", 0x011B},   {"enter", 0x1C0D}, {"tab", 0x0F09},   {"bs", 0x0E08},    {"del", 0x5300},
    {"ins", 0x5200},   {"home", 0x4700},  {"end", 0x4F00},   {"pgup", 0x4900},  {"pgdn", 0x5100},
    {"up", 0x4800},    {"down", 0x5000},  {"left", 0x4B00},  {"right", 0x4D00}, {"f1", 0x3B00},
    {"f2", 0x3C00},    {"f3", 0x3D00},    {"f4", 0x3E00},    {"f5", 0x3F00},    {"f6", 0x4000},
    {"f7", 0x4100},    {"f8", 0x4200},    {"f9", 0x4300},    {"f10", 0x4400},   {"f11", 0x8500},
    {"f12", 0x8600},
};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

bool parse_decimal(const std::string& s, uint64_t max, uint64_t* out) {
  // Nineteen digits at most stay below 2^64, so the sum cannot wrap before it is compared with
  // max.
  if (s.empty() || s.size() > 19) return false;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint64_t(c - '0');
  }
  if (n > max) return false;
  *out = n;
  return true;
}

// Decodes one UTF-8 character at text[i]; advances i. False on bad UTF-8.
bool next_utf8(const std::string& text, size_t& i, char32_t* out) {
  unsigned char c = (unsigned char)text[i];
  // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
  // in this place gives 0 and is refused.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return false;
  char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char d = (unsigned char)text[i + k];
    if ((d & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
    u = (u << 6) | (d & 0x3F);
  }
  i += len;
  *out = u;
  return true;
}

}  // namespace

uint16_t key_word_of_char(unsigned char c) {
  if (c == 127) return 0x0E7F;  // Ctrl+Backspace
  uint16_t word = pc::pc_key_of_ascii(c);
  return word ? word : c;  // else typed on the numeric pad with Alt: no scan code
}

bool parse_key_script(const std::string& text, KeyScript& out, std::string& err) {
  out = KeyScript{};
  // Points at the list that receives the next key. Adding a group can move the vector's elements,
  // so start_group takes the pointer anew after each push_back.
  std::vector<uint16_t>* keys = &out.ahead;
  auto start_group = [&](pc::ScriptGroupKind kind, uint64_t at) {
    if (keys != &out.ahead && keys->empty()) out.groups.pop_back();  // nothing came since the last marker
    out.groups.push_back(KeyGroup{kind, at, {}});
    keys = &out.groups.back().keys;
  };

  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      size_t at = i;
      char32_t u;
      if (!next_utf8(text, i, &u)) {
        err = "key script: invalid UTF-8 at byte " + std::to_string(at);
        return false;
      }
      int c = u < 0x80 ? int(u) : pc::unicode_to_cp437(u);
      if (c < 0) {
        err = "key script: '" + text.substr(at, i - at) + "' has no key in code page 437";
        return false;
      }
      keys->push_back(key_word_of_char((unsigned char)c));
      continue;
    }
    size_t close = text.find('}', i + 1);
    // A second '{' before the '}' means the first was never closed. A literal '{' therefore has to
    // be written {#123}, while a '}' outside a marker is a plain character.
    size_t next_open = text.find('{', i + 1);
    if (close == std::string::npos || (next_open != std::string::npos && next_open < close)) {
      err = "key script: unclosed marker '" + text.substr(i, std::min<size_t>(text.size() - i, 12)) + "'";
      return false;
    }
    std::string marker = text.substr(i, close - i + 1);
    std::string body = lower(text.substr(i + 1, close - i - 1));
    i = close + 1;
    auto bad = [&](const char* why) {
      err = "key script: " + std::string(why) + " " + marker;
      return false;
    };

    if (body == "wait") {
      start_group(pc::GROUP_ON_WAIT, 0);
    } else if (body.rfind("at ", 0) == 0) {
      uint64_t ms;
      size_t digits = body.find_first_not_of(' ', 3);
      if (digits == std::string::npos || !parse_decimal(body.substr(digits), UINT64_MAX / 10, &ms))
        return bad("{at N} needs a time in ms:");
      start_group(pc::GROUP_AT_TIME, ms);
    } else if (!body.empty() && body[0] == '#') {
      uint64_t n;
      if (!parse_decimal(body.substr(1), 255, &n)) return bad("{#N} needs a character code 0-255:");
      // The code borrows a named key's scan code when the low bytes match: {#13} becomes 0x1C0D,
      // {#65} stays 0x0041. Zero is left out because the extended keys all have character 0 and
      // would match it.
      uint16_t word = uint16_t(n);
      for (const NamedKey& k : kNamedKeys)
        if ((k.word & 0xFF) == n && n != 0) word = k.word;
      keys->push_back(word);
    } else {
      const NamedKey* found = nullptr;
      for (const NamedKey& k : kNamedKeys)
        if (body == k.name) found = &k;
      if (!found) return bad("unknown key");
      keys->push_back(found->word);
    }
  }
  // A marker at the very end has no keys after it, so "A{wait}" yields one typed-ahead key and no
  // group.
  if (keys != &out.ahead && keys->empty()) out.groups.pop_back();
  return true;
}

bool install_key_script(const KeyScript& script, pc::MachineState* st, std::string& err) {
  for (uint16_t word : script.ahead) {
    if (!pc::kbd_ring_push(st, word)) {
      err = "key script: more keys typed ahead than the keyboard buffer holds (" +
            std::to_string(pc::KBD_RING_SLOTS - 1) + "); put {wait} before the rest";
      return false;
    }
  }
  // Group count, key total and times are all checked before the script arrays are written, so the
  // copy loop needs no bounds tests. The typed-ahead keys are already in the ring by then.
  if (script.groups.size() > size_t(pc::SCRIPT_MAX_GROUPS)) {
    err = "key script: more than " + std::to_string(pc::SCRIPT_MAX_GROUPS) + " groups";
    return false;
  }
  uint32_t nkeys = 0;
  for (const KeyGroup& g : script.groups) nkeys += uint32_t(g.keys.size());
  if (nkeys > uint32_t(pc::SCRIPT_MAX_KEYS)) {
    err = "key script: more than " + std::to_string(pc::SCRIPT_MAX_KEYS) + " keys";
    return false;
  }

  // The machine clock's range: a later time would make the state file one
  // that the next process takes for damaged.
  for (const KeyGroup& g : script.groups) {
    if (g.at_ms > pc::STATE_TIME_MAX_MS) {
      err = "key script: {at " + std::to_string(g.at_ms) + "} is beyond the machine clock (at most " +
            std::to_string(pc::STATE_TIME_MAX_MS) + " ms)";
      return false;
    }
  }

  // Groups lie end to end in script_keys, each finding its part by first and count. Groups of 2
  // and 3 keys get first 0 and 2, and next ends at 5.
  uint32_t next = 0;
  for (size_t n = 0; n < script.groups.size(); ++n) {
    const KeyGroup& g = script.groups[n];
    pc::ScriptGroup& sg = st->script_groups[n];
    std::memset(&sg, 0, sizeof sg);
    sg.kind = g.kind;
    sg.first = next;
    sg.count = uint32_t(g.keys.size());
    sg.at_ms = g.at_ms;
    for (uint16_t word : g.keys) st->script_keys[next++] = word;
  }
  st->script_group_count = uint32_t(script.groups.size());
  st->script_key_count = next;
  // Release begins again at the first group. The script is marked active even when it has no
  // groups.
  st->script_next_group = 0;
  st->script_active = 1;
  return true;
}

}  // namespace dospc
