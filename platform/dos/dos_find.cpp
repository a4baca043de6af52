// Find first / find next. A search lists its directory once, when it
// starts; the caller's find record holds the search's number and how far it
// has come, so searches nest and a copied record goes on by itself. Each
// entry is looked at again when its turn comes: one deleted since the start
// is passed over, and its attributes are those of that moment.
//
// Order: "." and "..", then the entries sorted by their DOS names (a host
// directory keeps no order DOS would show).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos_attr.h"
#include "platform/dos/dos_context.h"
#include "platform/dos_dir.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/short_names.h"
#include "platform/dos/host_xattr.h"
#include "platform/machine/machine.h"

using namespace pc;

namespace {

// The record's 21 bytes of search state.
struct SearchState {
  char magic[4];       // "FND1"
  uint32_t id;         // the search in the table
  uint32_t next;       // index of the next entry to look at
  uint8_t attrib;      // the search attribute
  uint8_t unused[3];
};
static_assert(sizeof(SearchState) <= sizeof(DosFindRecord::reserved));
constexpr char kMagic[4] = {'F', 'N', 'D', '1'};

struct Entry {
  std::string dos;   // "NAME.EXT" in upper case, "." or ".."
  std::string name;  // its host name in the directory; "." and ".." are themselves
};

// A descriptor closed with its owner.
struct HostFd {
  int fd = -1;
  HostFd() = default;
  explicit HostFd(int f) : fd(f) {}
  HostFd(HostFd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  HostFd& operator=(HostFd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~HostFd() {
    if (fd >= 0) ::close(fd);
  }
};

struct Search {
  std::string root;            // the drive's root on the host
  std::string path;            // the directory listed, on the host
  std::vector<Entry> entries;
  // The directory stays open while the search lives, so that each entry,
  // "." and ".." included, is looked at by its name in it rather than by
  // its whole path.
  HostFd dir;
};

// Searches alive in this process. DOS has no call that ends a search, so a
// search is dropped when it reaches its end, and the oldest ones are
// dropped when too many were left unfinished; a record of a dropped search
// finds no more files.
constexpr size_t kMaxSearches = 128;

// The DOS time and date of the last modification time converted: the
// files of a directory were mostly written in the same second, and the
// local time conversion costs more than the rest of an entry.
struct TimeMemo {
  bool known = false;
  time_t t = 0;
  uint16_t time = 0, date = 0;
};

struct SearchTable : ServiceState {
  TimeMemo last_time;
  uint32_t next_id = 1;
  std::list<uint32_t> lru;  // most recently used first
  std::unordered_map<uint32_t, std::pair<Search, std::list<uint32_t>::iterator>> live;

  Search* find(uint32_t id) {
    auto it = live.find(id);
    if (it == live.end()) return nullptr;
    lru.splice(lru.begin(), lru, it->second.second);
    return &it->second.first;
  }
  uint32_t add(Search s) {
    if (live.size() >= kMaxSearches) {
      live.erase(lru.back());
      lru.pop_back();
    }
    uint32_t id = next_id++;
    if (next_id == 0) next_id = 1;
    lru.push_front(id);
    live.emplace(id, std::make_pair(std::move(s), lru.begin()));
    return id;
  }
  void drop(uint32_t id) {
    auto it = live.find(id);
    if (it == live.end()) return;
    lru.erase(it->second.second);
    live.erase(it);
  }
};

// The searches of the attached process.
SearchTable& searches() {
  Process& p = proc();
  if (!p.searches) p.searches = std::make_unique<SearchTable>();
  return static_cast<SearchTable&>(*p.searches);
}

// ---- Name patterns --------------------------------------------------------

// An 8.3 name as DOS compares it: 8 name and 3 extension characters, blank
// padded, upper case.
using Fcb = std::array<char, 11>;

Fcb blank_fcb() {
  Fcb f;
  f.fill(' ');
  return f;
}

Fcb fcb_of_name(std::string_view n) {
  Fcb f = blank_fcb();
  if (n == "." || n == "..") {
    std::memcpy(f.data(), n.data(), n.size());
    return f;
  }
  size_t dot = n.find('.');
  std::string_view base = n.substr(0, dot), ext;
  if (dot != std::string_view::npos) ext = n.substr(dot + 1);
  for (size_t i = 0; i < base.size() && i < 8; i++) f[i] = dos_upper(base[i]);
  for (size_t i = 0; i < ext.size() && i < 3; i++) f[8 + i] = dos_upper(ext[i]);
  return f;
}

// A pattern part: '*' fills the rest of the field with '?'.
void fill_pattern(std::string_view part, Fcb& f, size_t at, size_t width) {
  for (size_t i = 0, o = 0; i < part.size() && o < width; i++) {
    if (part[i] == '*') {
      while (o < width) f[at + o++] = '?';
    } else {
      f[at + o++] = dos_upper(part[i]);
    }
  }
}

Fcb fcb_of_pattern(std::string_view p) {
  if (p == "." || p == "..") return fcb_of_name(p);
  Fcb f = blank_fcb();
  size_t dot = p.find('.');
  fill_pattern(p.substr(0, dot), f, 0, 8);
  if (dot != std::string_view::npos) fill_pattern(p.substr(dot + 1), f, 8, 3);
  return f;
}

bool fcb_match(const Fcb& pattern, const Fcb& name) {
  for (size_t i = 0; i < 11; i++)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// ---- Listing --------------------------------------------------------------

// Lists `dir` (host) for the entries that match `pattern`. Host names that
// are no DOS names are listed by their short names; of several that fold to one DOS name
// the one that sorts first byte-wise is seen, as lookups see it.
bool list_directory(int fd, bool with_dots, const Fcb& pattern, std::vector<Entry>& out) {
  // Every host name, and each DOS name in upper case beside it: the names
  // are read once and sorted as views of these. The records are read
  // straight from the descriptor (a DIR would stat it again).
  std::vector<std::string> all;
  bool any_long = false;
  alignas(dirent64) char buf[32768];
  for (;;) {
    ssize_t got = ::getdents64(fd, buf, sizeof buf);
    if (got < 0) return false;
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + at);
      at += e->d_reclen;
      std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      all.emplace_back(n);
      any_long |= !dos_name_valid(n);
    }
  }
  struct DosName {
    char text[13];
  };
  std::vector<DosName> upper(all.size());
  std::vector<std::pair<std::string_view, std::string_view>> found;  // DOS name, host name
  found.reserve(all.size());
  for (size_t i = 0; i < all.size(); i++) {
    const std::string& n = all[i];
    if (any_long && !dos_name_valid(n)) continue;
    char* dos = upper[i].text;
    for (size_t k = 0; k < n.size(); k++) dos[k] = dos_upper(n[k]);  // a DOS name: 12 characters at most
    std::string_view up(dos, n.size());
    if (fcb_match(pattern, fcb_of_name(up))) found.emplace_back(up, n);
  }
  std::vector<ShortName> shorts;
  if (any_long) shorts = short_names_assign(all);
  for (const ShortName& sn : shorts)
    if (fcb_match(pattern, fcb_of_name(sn.dos))) found.emplace_back(sn.dos, sn.host);
  std::sort(found.begin(), found.end());
  out.reserve(found.size() + 2);
  if (with_dots) {
    if (fcb_match(pattern, fcb_of_name("."))) out.push_back({".", "."});
    if (fcb_match(pattern, fcb_of_name(".."))) out.push_back({"..", ".."});
  }
  for (size_t i = 0; i < found.size(); i++) {
    if (i > 0 && found[i].first == found[i - 1].first) continue;
    out.push_back({std::string(found[i].first), std::string(found[i].second)});
  }
  return true;
}

std::string real_path(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) ? buf : "";
}

bool inside(const std::string& real, const std::string& root) {
  return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                          real[root.size()] == '/');
}

void dos_time_of(time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm;
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) {  // DOS dates start in 1980
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  int year = std::min(tm.tm_year - 80, 127);
  date = (uint16_t)((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = (uint16_t)((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

void dos_time_of(time_t t, uint16_t& time, uint16_t& date, TimeMemo& memo) {
  if (memo.known && memo.t == t) {
    time = memo.time;
    date = memo.date;
    return;
  }
  dos_time_of(t, time, date);
  memo = {true, t, time, date};
}

// Fills `rec` from entry `e` when it still exists and the search attribute
// lets it through.
bool fill_record(const Search& s, const Entry& e, int search_attrib, DosFindRecord* rec, TimeMemo& times) {
  struct stat sb;
  const int dir_fd = s.dir.fd;
  // The entry's whole host path, made only where a host call goes by path:
  // a search looks at every entry by its name in the open directory.
  std::string made;
  auto host = [&]() -> const std::string& {
    if (made.empty()) made = s.path + "/" + e.name;
    return made;
  };
  // "." is the listed directory and ".." the one above it: the directory's
  // host path has its links resolved, so its parent there is the real one.
  const bool dots = e.dos == "." || e.dos == "..";
  if (::fstatat(dir_fd, e.name.c_str(), &sb, dots ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return false;  // deleted since the search began
  int attrib = DOS_A_DIREC;
  if (!dots) {
    bool known;
    static const std::string by_name;  // no path: the kernel's *xattrat calls take the name
    const std::string& path = dir_fd >= 0 && dos_ctx().xattr_at == 1 ? by_name : host();
    attrib = attr_of_host_entry(HostEntry{dir_fd, e.name, path}, S_ISDIR(sb.st_mode), known);
  }
  // Hidden, system and directory entries only when asked for; a volume
  // label never.
  if (attrib & DOS_A_LABEL) return false;
  if (attrib & (DOS_A_HIDDEN | DOS_A_SYSTEM | DOS_A_DIREC) & ~search_attrib) return false;
  // A link is listed as the plain file it is; its size and time are its
  // target's when that is a file inside the drive.
  if (S_ISLNK(sb.st_mode)) {
    std::string real = real_path(host());
    struct stat tb;
    if (!real.empty() && inside(real, s.root) && ::stat(real.c_str(), &tb) == 0 && S_ISREG(tb.st_mode))
      sb = tb;
  }
  rec->attrib = (uint8_t)attrib;
  dos_time_of(sb.st_mtime, rec->time, rec->date, times);
  rec->size = S_ISREG(sb.st_mode) ? (uint32_t)std::min<off_t>(sb.st_size, 0xFFFFFFFF) : 0;
  std::memset(rec->name, 0, sizeof rec->name);
  std::memcpy(rec->name, e.dos.data(), std::min(e.dos.size(), sizeof rec->name - 1));
  return true;
}

// Goes on with the search in `rec` from its next entry. At the end the
// search is dropped and `end_error` reported.
int advance(DosFindRecord* rec, int end_error) {
  SearchState st;
  std::memcpy(&st, rec->reserved, sizeof st);
  SearchTable& table = searches();
  Search* s = std::memcmp(st.magic, kMagic, sizeof kMagic) == 0 ? table.find(st.id) : nullptr;
  if (!s) return dos_fail(end_error);
  while (st.next < s->entries.size()) {
    const Entry& e = s->entries[st.next++];
    if (fill_record(*s, e, st.attrib, rec, table.last_time)) {
      std::memcpy(rec->reserved, &st, sizeof st);
      return 0;
    }
  }
  table.drop(st.id);
  std::memcpy(rec->reserved, &st, sizeof st);
  return dos_fail(end_error);
}

}  // namespace

int dos_find_first(const char* pattern, int attrib, DosFindRecord* rec) {
  int err;
  if (fault_injected(FAULT_FIND, &err)) return dos_fail(err);
  std::string_view p = pattern ? pattern : "";
  size_t cut = p.find_last_of("\\/");
  if (cut == std::string_view::npos) cut = (p.size() >= 2 && p[1] == ':') ? 1 : std::string_view::npos;
  std::string dir_spec = std::string(cut == std::string_view::npos ? "" : p.substr(0, cut + 1)) + ".";
  std::string_view name = cut == std::string_view::npos ? p : p.substr(cut + 1);
  if (name.empty()) return dos_fail(DOS_ENOENT);

  DosResolved r;
  if (!dos_resolve(dir_spec.c_str(), r, err)) return dos_fail(err);
  if (!r.exists || !r.is_dir || r.target.empty()) return dos_fail(DOS_ENOPATH);
  const std::string& dir = r.target;

  Search s;
  s.root = r.root;
  s.path = dir;
  // A remembered directory is opened through its descriptor, without
  // walking its path again.
  constexpr int kListing = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  s.dir = HostFd(r.dir_fd >= 0 ? ::openat(r.dir_fd, ".", kListing) : ::open(dir.c_str(), kListing));
  // A resolved directory's host path has its links resolved already: it is
  // the drive's root only when it is the root's path itself.
  if (s.dir.fd < 0 || !list_directory(s.dir.fd, dir != r.root, fcb_of_pattern(name), s.entries))
    return dos_fail(DOS_ENOPATH);

  SearchState st{};
  std::memcpy(st.magic, kMagic, sizeof kMagic);
  st.id = searches().add(std::move(s));
  st.next = 0;
  st.attrib = (uint8_t)attrib;
  std::memset(rec, 0, sizeof *rec);
  std::memcpy(rec->reserved, &st, sizeof st);
  return advance(rec, DOS_ENOENT);
}

int dos_find_next(DosFindRecord* rec) {
  int err;
  if (fault_injected(FAULT_FIND, &err)) return dos_fail(err);
  return advance(rec, DOS_ENMFILE);
}
