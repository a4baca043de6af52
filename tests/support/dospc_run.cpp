// The end-to-end test helper: fresh machines in temporary directories, runs
// of real program binaries through dospc --headless, and readers for what a
// run leaves behind (the trace and the screen dump).
#include "tests/support/dospc_run.h"

#include "platform/video/cp437.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/machine/machine.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace testpc {
namespace {

// A run that takes this long has hung; it is killed and reported.
constexpr int kDefaultHangGuardMs = 120000;

// Decodes leniently: the top bits of the first byte give the length, and a byte that fits no
// pattern becomes one code point by itself. For example E2 96 91 has length 3 and starts with 2;
// adding six bits at a time gives 0x96, then 0x2591. A sequence cut off by the end of the string
// yields the bits it has.
std::u32string utf8_to_u32(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t u = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len && i + k < s.size(); ++k) u = (u << 6) | ((unsigned char)s[i + k] & 0x3F);
    out += u;
    i += len;
  }
  return out;
}


// An attribute row is 80 bytes of two hex digits each, hence 160. On false, out may hold the bytes
// read so far.
bool hex_row(const std::string& hex, std::vector<uint8_t>& out) {
  if (hex.size() != 160) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Checked before stoi, which would throw on a non-digit and would accept a sign or a blank, as
    // in "+7".
    if (!std::isxdigit((unsigned char)hex[i]) || !std::isxdigit((unsigned char)hex[i + 1])) return false;
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return true;
}

// The width is counted in code points and not in bytes, since one cell may take up to four bytes
// of UTF-8. A row of the wrong width is not added.
bool add_text_row(Screen& s, const std::string& utf8) {
  std::u32string row = utf8_to_u32(utf8);
  if (row.size() != 80) return false;
  s.text.push_back(row);
  return true;
}

// The dump file of dospc --screen (docs/dospc.md).
bool parse_dump(const std::string& dump, Screen& s, std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // 25 text rows, the "--" line, 25 attribute rows and the cursor line make 52. The fixed indexes
  // below rely on this check.
  if (lines.size() != 52) {
    err = "a dump has 52 lines, this one " + std::to_string(lines.size());
    return false;
  }
  for (int r = 0; r < 25; ++r)
    if (!add_text_row(s, lines[r])) {
      err = "text row " + std::to_string(r + 1) + " is not 80 cells: " + lines[r];
      return false;
    }
  if (lines[25] != "--") {
    err = "line 26 is not '--': " + lines[25];
    return false;
  }
  for (int r = 0; r < 25; ++r) {
    std::vector<uint8_t> attrs;
    if (!hex_row(lines[26 + r], attrs)) {
      err = "attribute row " + std::to_string(r + 1) + " is not 160 hex digits: " + lines[26 + r];
      return false;
    }
    s.attr.push_back(attrs);
  }
  char vis[16] = {};
  // The width 15 leaves room for the closing null in vis. The column comes before the row, and
  // only the two exact words are taken.
  if (std::sscanf(lines[51].c_str(), "cursor %d %d %15s", &s.cursor_col, &s.cursor_row, vis) != 3 ||
      (std::strcmp(vis, "visible") != 0 && std::strcmp(vis, "hidden") != 0)) {
    err = "bad cursor line: " + lines[51];
    return false;
  }
  s.cursor_visible = std::strcmp(vis, "visible") == 0;
  return true;
}

// The "screen" object of a key_wait event.
bool screen_of_json(const Json& v, Screen& s, std::string& err) {
  auto rows = v.find("rows"), attrs = v.find("attrs"), cursor = v.find("cursor"), visible = v.find("cursor_visible");
  // The order matters: the four lookups are compared with end() before anything is read through
  // them, and the types are checked before the sizes.
  if (rows == v.end() || attrs == v.end() || cursor == v.end() || visible == v.end() || !rows->is_array() ||
      !attrs->is_array() || !cursor->is_array() || !visible->is_boolean() || rows->size() != 25 ||
      attrs->size() != 25 || cursor->size() != 2) {
    err = "screen object lacks rows, attrs, cursor or cursor_visible";
    return false;
  }
  for (int r = 0; r < 25; ++r) {
    std::vector<uint8_t> a;
    // The string checks come first because get<std::string> throws on a value of another type.
    if (!(*rows)[r].is_string() || !(*attrs)[r].is_string() || !add_text_row(s, (*rows)[r].get<std::string>()) ||
        !hex_row((*attrs)[r].get<std::string>(), a)) {
      err = "screen row " + std::to_string(r + 1) + " is malformed";
      return false;
    }
    s.attr.push_back(a);
  }
  s.cursor_col = (*cursor)[0].get<int>();
  s.cursor_row = (*cursor)[1].get<int>();
  s.cursor_visible = visible->get<bool>();
  return true;
}

// A trace line, read strictly: anything that is not one valid JSON object
// of valid UTF-8 fails the test.
Json parse_event(const std::string& line) {
  // The last argument turns exceptions off, so bad input comes back as a discarded value.
  Json v = Json::parse(line, nullptr, false);
  if (v.is_discarded() || !v.is_object()) {
    ADD_FAILURE() << "trace line is not a JSON object: " << line;
    // An empty object lets the caller go on: its lookups find no field and give their fallbacks,
    // while the failure is already recorded.
    return Json::object();
  }
  return v;
}

// Through ok the caller can tell a file that did not open from an empty one, as both give "".
std::string slurp(const std::string& path, bool* ok = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (ok) *ok = bool(in);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The result of one child process. The status stays -1 if it could not be started, and is -1 also
// when a signal ended it.
struct Spawned {
  int status = -1;
  bool hung = false;
  std::string out, err;
};

// Runs argv[0] with argv, capturing its standard output and error. A run
// that hangs is killed with its process group and reported.
Spawned spawn(const std::vector<std::string>& words, int hang_guard_ms = kDefaultHangGuardMs) {
  Spawned r;
  std::vector<char*> argv;
  // execv wants writable char pointers and a null at the end. The copy owns the characters and
  // must live until the exec; building it before the fork spares the child any allocation.
  std::vector<std::string> copy = words;
  for (auto& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  // Close-on-exec drops the child's original pipe ends at the exec. The copies dup2 makes on 1 and
  // 2 do not carry the flag, so they stay open for the program.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return r;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Child and parent both set the group. Whichever runs first, the group exists before the
    // parent could need to kill it.
    setpgid(0, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // A program that reads its standard input gets end of file at once and does not wait on the
    // terminal of the test run.
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    execv(argv[0], argv.data());
    // Reached only if execv failed. Standard error is already the pipe, so the message ends up in
    // err. _exit leaves out the exit handlers and stream buffers inherited from the test process.
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  // The parent must give up its write ends, or the reads below would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(out_pipe[0]);
    close(err_pipe[0]);
    return r;
  }
  setpgid(pid, pid);

  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_count = 2;
  bool hung = false;
  while (open_count > 0) {
    // Both pipes are watched together, since a child that fills one while the parent waits on the
    // other would block. The timeout starts anew on each turn, so it measures silence and not the
    // whole run.
    int n = poll(fds, 2, hang_guard_ms);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the timeout. An error other than an interrupted call is handled the same way,
    // because the child can no longer be followed.
    if (n <= 0) {
      hung = true;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // A hang-up still leads to a read, as bytes may be left in the pipe. The pipe counts as
      // finished only when read returns nothing more.
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t got = read(fds[k].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[k]->append(buf, size_t(got));
      } else {
        close(fds[k].fd);
        // poll ignores negative descriptors, and the cleanup after the loop uses the same mark to
        // avoid closing twice.
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
  if (hung) {
    // The negative number addresses the whole process group, so programs the child started go with
    // it.
    kill(-pid, SIGKILL);
    ADD_FAILURE() << words[0] << " hung; killed after " << hang_guard_ms / 1000.0 << " s";
  }
  r.hung = hung;
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  // Collects the child in every case, killed or not, so that no zombie stays behind; a wait broken
  // by a signal is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace

// ---- Screen ---------------------------------------------------------------

std::string Screen::row(int r) const {
  // Rows count from 1. A row outside the screen, or a screen that was never filled, gives ""
  // without a failure.
  if (r < 1 || r > int(text.size())) return "";
  return pc::utf8_of(text[r - 1]);
}

std::string Screen::cells(int col, int r, int n) const {
  if (r < 1 || r > int(text.size()) || col < 1 || n < 0) return "";
  const std::u32string& line = text[r - 1];
  // substr throws when the start lies past the end, hence the check. A count that runs over the
  // right edge is simply cut there: 10 cells from column 76 give 5.
  if (size_t(col - 1) >= line.size()) return "";
  return pc::utf8_of(line.substr(col - 1, n));
}

uint8_t Screen::attr_at(int col, int r) const {
  if (r < 1 || r > int(attr.size()) || col < 1 || col > int(attr[r - 1].size())) return 0;
  return attr[r - 1][col - 1];
}

// ---- Event ----------------------------------------------------------------

long long Event::num(const std::string& key, long long fallback) const {
  // The event keeps only its line of text, so this and the other field accessors parse it again on
  // each call.
  Json v = parse_event(json);
  auto f = v.find(key);
  if (f == v.end()) return fallback;
  if (f->is_number_integer()) return f->get<long long>();
  // Booleans read as 1 or 0. Fractions, strings and other types give the fallback, just like a
  // missing field.
  if (f->is_boolean()) return f->get<bool>();
  return fallback;
}

std::string Event::str(const std::string& key) const {
  Json v = parse_event(json);
  auto f = v.find(key);
  return f != v.end() && f->is_string() ? f->get<std::string>() : "";
}

bool Event::has(const std::string& key) const { return parse_event(json).contains(key); }

std::vector<std::string> Event::strings(const std::string& key) const {
  Json v = parse_event(json);
  std::vector<std::string> out;
  auto f = v.find(key);
  if (f == v.end() || !f->is_array()) return out;
  for (const Json& item : *f)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

// Unlike parse_event this reports nothing and leaves the failure to the caller. On false e is
// untouched; on true it is reset first, so ev stays "" and t stays 0 when a field is missing or
// has the wrong type.
bool event_of_line(const std::string& line, Event& e) {
  Json v = Json::parse(line, nullptr, false);
  if (v.is_discarded() || !v.is_object()) return false;
  e = Event{};
  e.json = line;
  if (v.contains("ev") && v["ev"].is_string()) e.ev = v["ev"].get<std::string>();
  if (v.contains("t") && v["t"].is_number_integer()) e.t = v["t"].get<long long>();
  return true;
}

Screen Event::screen() const {
  Screen s;
  Json v = parse_event(json);
  auto f = v.find("screen");
  std::string err;
  // err is filled only when the field was there but malformed, which is why the message picks
  // between the two texts.
  if (f == v.end() || !screen_of_json(*f, s, err)) {
    ADD_FAILURE() << "event has no valid screen (" << (f != v.end() ? err : "no screen field") << "): " << json;
    return Screen{};
  }
  return s;
}

// ---- Run ------------------------------------------------------------------

std::vector<Event> Run::of(const std::string& ev) const {
  std::vector<Event> out;
  for (const auto& e : events)
    if (e.ev == ev) out.push_back(e);
  return out;
}

std::vector<Screen> Run::key_wait_screens() const {
  std::vector<Screen> out;
  for (const auto& e : of("key_wait")) out.push_back(e.screen());
  return out;
}

// ---- Machine --------------------------------------------------------------

std::string bin_dir() {
  // The link leads to the running test binary whatever the working directory is. If it cannot be
  // read, the current directory is used.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

Machine::Machine() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/dospc-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with a null at the
  // end.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) {
    ADD_FAILURE() << "mkdtemp " << templ << ": " << std::strerror(errno);
    // dir_ stays empty here, and the destructor then removes nothing.
    return;
  }
  dir_ = buf.data();
}

Machine::~Machine() {
  // DOSPC_KEEP_MACHINES=1 keeps the directories for a look after a failure.
  const char* keep = std::getenv("DOSPC_KEEP_MACHINES");
  if (keep && *keep && std::strcmp(keep, "0") != 0) return;
  std::error_code ec;
  // The error code form keeps remove_all from throwing inside a destructor.
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

namespace {

// The host name in `dir` that DOS would find for `name`: the name itself
// when it is there, else an entry that differs only in case (DOS stores
// names in upper case, a test may write them in any), else `name` as it is.
std::string existing_case(const std::string& dir, const std::string& name) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as there.
  if (fs::exists(fs::symlink_status(dir + "/" + name, ec))) return name;
  std::string best;
  // Directory order is not fixed. When several entries differ only in case, the smallest name
  // wins, so the result does not change from run to run.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string n = entry.path().filename().string();
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(),
                   [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); }) &&
        (best.empty() || n < best))
      best = n;
  }
  return best.empty() ? name : best;
}

}  // namespace

// Without a drive letter the path is taken on C:. If the host has TRELMO4, then "trelmo4\x.dat"
// leads to drives/c/TRELMO4/x.dat as long as no X.DAT is there.
std::string Machine::host_path(const std::string& dos_path) const {
  std::string p = dos_path, drive = "c";
  if (p.size() >= 2 && p[1] == ':' && std::isalpha((unsigned char)p[0])) {
    drive = std::string(1, char(std::tolower((unsigned char)p[0])));
    p = p.substr(2);
  }
  std::string out = dir_ + "/drives/" + drive;
  std::string name;
  // The added backslash closes the last name. Empty names are passed over, so leading and doubled
  // separators do no harm. Each name is looked up in the directory resolved so far, which is why
  // the path is built from left to right.
  for (char c : p + "\\") {
    if (c == '\\' || c == '/') {
      if (!name.empty()) out += "/" + existing_case(out, name);
      name.clear();
    } else {
      name += c;
    }
  }
  return out;
}

void Machine::write_file(const std::string& dos_path, const std::string& bytes) {
  fs::path p = host_path(dos_path);
  std::error_code ec;
  // The error is not looked at here, because a missing directory makes the open below fail and
  // that is reported.
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closed before the test, since an error in writing out the buffer may show only then.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << p;
}

void Machine::make_dir(const std::string& dos_path) {
  std::error_code ec;
  fs::create_directories(host_path(dos_path), ec);
  if (ec) ADD_FAILURE() << "cannot make " << host_path(dos_path) << ": " << ec.message();
}

std::string Machine::read_file(const std::string& dos_path) const {
  bool ok = false;
  std::string bytes = slurp(host_path(dos_path), &ok);
  if (!ok) ADD_FAILURE() << "no file " << host_path(dos_path);
  return bytes;
}

bool Machine::exists(const std::string& dos_path) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(host_path(dos_path), ec));
}

void Machine::attrib(const std::string& dos_path, const std::string& flags) {
  std::vector<std::string> words = {bin_dir() + "/dospc", "--machine", dir_, "attrib"};
  // Flags are split at blanks, so "+R -A" becomes two arguments.
  std::istringstream in(flags);
  for (std::string f; in >> f;) words.push_back(f);
  words.push_back(dos_path);
  Spawned r = spawn(words);
  EXPECT_EQ(r.status, 0) << "dospc attrib " << flags << " " << dos_path << ": " << r.err;
}

void Machine::set(const std::string& assignment) { sets_.push_back(assignment); }

Run Machine::run(const std::string& program, const std::string& keys, const std::vector<std::string>& args) {
  std::vector<std::string> words = {"--"};
  // A backslash marks a DOS path, which is passed on as written; any other name is a binary next
  // to the test's own.
  words.push_back(program.find('\\') != std::string::npos ? program : bin_dir() + "/" + program);
  words.insert(words.end(), args.begin(), args.end());
  return launch(keys, words);
}

// The boot of the INSTALL= lines alone: no command interpreter after them.
Run Machine::boot(const std::string& keys) { return launch(keys, {"--set", "boot.shell=none", "boot"}); }

// The common path of run and boot: it builds the command line, starts the launcher, then reads the
// trace and the screen dump back into a Run. The number in the file names keeps the output of
// earlier runs on this machine.
Run Machine::launch(const std::string& keys, const std::vector<std::string>& what) {
  int n = ++runs_;
  std::string trace = dir_ + "/trace-" + std::to_string(n) + ".jsonl";
  std::string screen = dir_ + "/screen-" + std::to_string(n) + ".txt";
  std::vector<std::string> words = {bin_dir() + "/dospc", "--machine", dir_, "--keys", keys,
                                    "--trace", trace, "--screen", screen};
  // Goes in right behind the launcher's own path, ahead of the other options.
  if (headless_) words.insert(words.begin() + 1, "--headless");
  // The order is options, settings, then what to run, so the boot.shell setting that boot adds
  // comes after the test's own settings.
  words.insert(words.end(), options_.begin(), options_.end());
  for (const auto& s : sets_) {
    words.push_back("--set");
    words.push_back(s);
  }
  words.insert(words.end(), what.begin(), what.end());

  // A file left from an earlier machine must not pass for this run's output.
  std::error_code ec;
  fs::remove(trace, ec);
  fs::remove(screen, ec);

  // A guard of 0, the start value, stands for the default.
  Spawned r = spawn(words, hang_guard_ms_ > 0 ? hang_guard_ms_ : kDefaultHangGuardMs);
  Run run;
  run.status = r.status;
  run.hung = r.hung;
  run.launcher_stderr = r.err;
  if (!r.out.empty()) std::fputs(r.out.c_str(), stdout);  // nothing is expected here; shown in the test log

  bool have_trace = false;
  std::istringstream lines(slurp(trace, &have_trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    Event e;
    // A bad line is a failure but still adds an empty event, so the events keep their places in
    // the trace.
    if (!event_of_line(line, e)) ADD_FAILURE() << "trace line is not a JSON object: " << line;
    if (e.ev == "stdout") run.stdout_text += e.str("text");
    if (e.ev == "stderr") run.stderr_text += e.str("text");
    run.events.push_back(std::move(e));
  }

  bool have_screen = false;
  std::string dump = slurp(screen, &have_screen);
  std::string err;
  // A missing dump is no failure here. The screen then stays empty and its rows read as "".
  if (have_screen && !parse_dump(dump, run.screen, err)) ADD_FAILURE() << screen << ": " << err;
  return run;
}

long long Machine::file_operations(const std::string& kind) const {
  int slot = 0;
  while (slot < pc::FAULT_KIND_COUNT && kind != pc::fault_kind_name(slot)) ++slot;
  // The loop may stop at FAULT_KIND_COUNT. The name for that number is compared too, and only if
  // it differs as well is the kind unknown.
  if (kind != pc::fault_kind_name(slot)) {
    ADD_FAILURE() << "no operation kind " << kind;
    return -1;
  }
  std::string err;
  pc::MachineState* st = pc::machine_map_state(dir_, err);
  if (!st) {
    ADD_FAILURE() << err;
    return -1;
  }
  // The count is copied out before the unmapping, after which st must not be used.
  long long n = (long long)st->fault_counts[slot];
  pc::machine_unmap_state(st);
  return n;
}

// Reports no failure, unlike Machine::read_file, and takes a host path as it is.
std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::pair<int, std::string> shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose returns a wait status, which has to be unpacked. The result is -1 if the shell was
  // ended by a signal, the same as when popen fails.
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace testpc
