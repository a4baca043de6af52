// Two rules of DOS's own commands that the command interpreter and the
// launcher's attrib share: how a path is written out in full, and the
// +R -R +H -H +S -S +A -A flags.
#pragma once
#include <cctype>
#include <string>
#include <vector>

#include "platform/dos_file.h"  // DOS_A_RDONLY, ...

// "C:" and the directories of `rest` (a path from the drive's root,
// backslashes), "." dropped and ".." taking one off, never above the root:
// C:\DIR\..\X is C:\X, C:\.. is C:\.
inline std::string dos_full_path_of(int drive, const std::string& rest) {
  std::vector<std::string> parts;
  for (size_t i = 0; i <= rest.size();) {
    size_t j = rest.find('\\', i);
    if (j == std::string::npos) j = rest.size();
    std::string name = rest.substr(i, j - i);
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!name.empty() && name != ".") {
      parts.push_back(name);
    }
    i = j + 1;
  }
  std::string out = std::string(1, char('A' + drive)) + ":";
  for (const auto& name : parts) out += "\\" + name;
  return parts.empty() ? out + "\\" : out;
}

// A word +X or -X of ATTRIB: adds the attribute to `set` (and takes it from
// `clear`) or the other way round. False for any other word.
inline bool dos_attrib_flag(const std::string& word, int& set, int& clear) {
  if (word.size() != 2 || (word[0] != '+' && word[0] != '-')) return false;
  int bit = 0;
  switch (std::toupper((unsigned char)word[1])) {
    case 'R': bit = DOS_A_RDONLY; break;
    case 'H': bit = DOS_A_HIDDEN; break;
    case 'S': bit = DOS_A_SYSTEM; break;
    case 'A': bit = DOS_A_ARCH; break;
    default: return false;
  }
  (word[0] == '+' ? set : clear) |= bit;
  (word[0] == '+' ? clear : set) &= ~bit;
  return true;
}
