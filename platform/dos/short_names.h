// Short names for host names that are no DOS names: longer than 8.3, or
// with characters DOS does not allow ("long file name.text" is
// LONGFI~1.TEX), made as DOS makes them for long names, so that files
// put into a drive from the host can be found and opened.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct ShortName {
  std::string dos;   // "LONGFI~1.TEX"
  std::string host;  // "long file name.text"
};

// The short names of the host names of one directory (every entry but "."
// and ".."; any order). The names that are DOS names keep theirs (upper
// case) and are never given to another; each other name gets its basis
// (upper case, blanks and extra dots dropped, other characters DOS does not
// allow as "_", the name cut to six characters and the extension to three)
// with the first "~N" that no name before it has taken, the long names
// taken in byte order. So the same directory contents give the same short
// names. In byte order of the host names.
std::vector<ShortName> short_names_assign(const std::vector<std::string>& host_names);

// The host name among `host_names` whose short name is `dos` (upper case),
// or "".
std::string short_name_host(const std::vector<std::string>& host_names, std::string_view dos);

}  // namespace pc
