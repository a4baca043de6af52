// Short names of long host names, numbered per directory.
#include "platform/dos/short_names.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/dos/dos_path.h"

namespace pc {
namespace {

// A character a DOS name cannot hold (the dot aside).
bool not_dos(unsigned char c) { return c < 0x20 || c >= 0x80 || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr; }

// Upper case, blanks dropped, other characters DOS does not allow as "_"
// (one for each UTF-8 character).
std::string clean(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = (unsigned char)s[i];
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80 && (c & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character
    r += not_dos(c) ? '_' : dos_upper(char(c));
  }
  return r;
}

struct Basis {
  std::string base, ext;
};

Basis basis_of(std::string_view host) {
  size_t start = host.find_first_not_of('.');  // leading dots go
  std::string_view n = start == std::string_view::npos ? std::string_view() : host.substr(start);
  size_t dot = n.rfind('.');
  Basis b;
  b.base = clean(n.substr(0, dot));
  if (dot != std::string_view::npos) b.ext = clean(n.substr(dot + 1)).substr(0, 3);
  if (b.base.empty()) b.base = "_";
  return b;
}

std::string with_number(const Basis& b, int n) {
  std::string tail = "~" + std::to_string(n);
  std::string name = b.base.substr(0, 8 - tail.size()) + tail;
  return b.ext.empty() ? name : name + "." + b.ext;
}

}  // namespace

std::vector<ShortName> short_names_assign(const std::vector<std::string>& host_names) {
  // Most directories hold DOS names only: then there is nothing to number.
  bool any_long = false;
  for (const std::string& n : host_names) any_long |= n != "." && n != ".." && !dos_name_valid(n);
  if (!any_long) return {};
  std::set<std::string> taken;
  std::vector<std::string> long_names;
  for (const std::string& n : host_names) {
    if (n == "." || n == "..") continue;
    if (dos_name_valid(n)) {
      std::string up = n;
      for (char& c : up) c = dos_upper(c);
      taken.insert(up);
    } else {
      long_names.push_back(n);
    }
  }
  std::sort(long_names.begin(), long_names.end());
  std::vector<ShortName> out;
  for (const std::string& n : long_names) {
    Basis b = basis_of(n);
    for (int k = 1; k <= 999999; ++k) {
      std::string s = with_number(b, k);
      if (taken.insert(s).second) {
        out.push_back({s, n});
        break;
      }
    }
  }
  return out;
}

std::string short_name_host(const std::vector<std::string>& host_names, std::string_view dos) {
  for (ShortName& s : short_names_assign(host_names))
    if (s.dos == dos) return s.host;
  return "";
}

}  // namespace pc
