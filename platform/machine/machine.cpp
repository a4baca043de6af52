// The machine directory, the mapped state file, and the process's
// attachment to them.
#include "platform/machine/machine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/devices/kbd_ring.h"
#include "platform/machine/state_check.h"
#include "platform/recorder/trace.h"

namespace fs = std::filesystem;

namespace pc {

// Readies a machine directory and its mapped state file for a run, and ties the process to them.
// machine_prepare makes the directory, resolves the settings, maps the state and writes the start
// of the run into it. machine_attach maps the same file and reads the settings back from it, so
// the two may run in different processes. Between attach and machine_detach, g_proc holds the
// process's side, and the setting, trace and frontend functions reach it through proc(), which
// aborts when there is none.
Process* g_proc = nullptr;  // the one machine this process runs on

namespace {

const char* kStateFile = "machine.state";
const char* kIniFile = "machine.ini";

// A steady clock, so setting the host's date does not move machine time. Only differences between
// readings mean anything.
int64_t mono_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool read_text(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Text longer than size - 1 bytes is cut and still terminated. The settings and dos.cwd have their
// lengths tested before they get here.
void copy_path(char* dst, size_t size, const std::string& src) {
  std::snprintf(dst, size, "%s", src.c_str());
}

// A state whose header is right but whose fields are not (a damaged file)
// starts again from power-on rather than lead a service astray.
void reset_if_damaged(MachineState* st, const std::string& path) {
  std::string why;
  if (state_valid(st, why)) return;
  std::fprintf(stderr, "dospc: %s is damaged (%s): the machine starts from power-on\n", path.c_str(), why.c_str());
  machine_power_on(st);
}

}  // namespace

// ---- Machine directory ----------------------------------------------------

bool machine_create(const std::string& dir, std::string& err) {
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "drives" / "c", ec);
  if (ec) {
    err = "cannot make machine directory " + dir + ": " + ec.message();
    return false;
  }
  fs::path ini = fs::path(dir) / kIniFile;
  // An existing machine.ini is left alone, so the user's edits survive.
  if (!fs::exists(ini)) {
    std::ofstream out(ini, std::ios::binary);
    out << settings_default_ini();
    // Catches a failed open too: writing to a stream that did not open leaves it failed.
    if (!out) {
      err = "cannot write " + ini.string();
      return false;
    }
  }
  return true;
}

bool machine_load_settings(const std::string& dir, const std::vector<std::string>& overrides, SettingMap& out,
                           std::string& err) {
  out = settings_defaults();
  std::string text;
  fs::path ini = fs::path(dir) / kIniFile;
  // A machine.ini that cannot be read is no error: the defaults stand. The overrides come after it
  // and so win over both.
  if (read_text(ini.string(), text) && !settings_parse_ini(text, ini.string(), out, err)) return false;
  for (const auto& o : overrides)
    if (!settings_apply(o, out, err)) return false;
  return true;
}

void machine_text_mode(MachineState* st) {
  // A pending clear belongs to the old screen; stored later, it would blank cells of the new one.
  if (g_proc && g_proc->st == st) video_settle();  // the clear comes before the new screen
  // A cell is two bytes, character then attribute: cell 5 lies at bytes 10 and 11.
  for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS; ++i) {
    st->video[i * 2] = ' ';
    st->video[i * 2 + 1] = 0x07;
  }
  st->cursor_col = st->cursor_row = 0;
  st->cursor_start = 6;
  st->cursor_end = 7;
  st->cursor_visible = 1;
  st->video_mode = 3;
  // BlankRows holds only while this count is unchanged, so raising it makes processes drop what
  // they remember of the rows.
  ++st->video_writes;
}

void machine_power_on(MachineState* st) {
  if (g_proc && g_proc->st == st) video_settle();  // before the state it belongs to goes
  // The count of video writes goes on: a process still holding what it
  // remembered of the rows must not find its count again.
  const uint32_t video_writes = st->video_writes;
  std::memset(st, 0, sizeof(*st));
  st->video_writes = video_writes;
  st->magic = STATE_MAGIC;
  st->version = STATE_VERSION;
  st->size = sizeof(MachineState);
  // Also raises the count kept above by one, so rows remembered from before the reset no longer
  // match.
  machine_text_mode(st);
  // Drives count from A = 0, so 2 is C.
  st->current_drive = 2;
  for (auto& cwd : st->cwd) std::strcpy(cwd, "\\");
  st->clock_virtual = 1;
  st->headless = 1;
}

MachineState* machine_map_state(const std::string& dir, std::string& err) {
  std::string path = (fs::path(dir) / kStateFile).string();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    err = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat sb {};
  fstat(fd, &sb);
  // A file just created has size 0 and so counts as fresh, as does one of any other wrong size.
  bool fresh = sb.st_size != (off_t)sizeof(MachineState);
  if (fresh && ftruncate(fd, sizeof(MachineState)) != 0) {
    err = "cannot size " + path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // MAP_SHARED carries stores through to the file and to other processes that map it. The mapping
  // outlives the descriptor, which is closed next.
  void* p = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) {
    err = "cannot map " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto* st = static_cast<MachineState*>(p);
  // The header is tested first, since the fields can only be checked when the layout is the one
  // this program was built with.
  if (fresh || st->magic != STATE_MAGIC || st->version != STATE_VERSION || st->size != sizeof(MachineState))
    machine_power_on(st);
  else
    reset_if_damaged(st, path);
  return st;
}

void machine_unmap_state(MachineState* st) {
  if (st) munmap(st, sizeof(MachineState));
}

// Resets what belongs to one run. The screen contents and time_ms are not touched, so they carry
// over from the run before.
bool machine_begin_run(MachineState* st, const std::string& dir, const SettingMap& s, bool headless,
                       std::string& err) {
  std::string ini = settings_to_ini(s);
  // The >= leaves room for the terminating zero. Settings cut short would not read back whole in
  // machine_attach.
  if (ini.size() >= sizeof(st->settings)) {
    err = "settings too long";
    return false;
  }
  copy_path(st->settings, sizeof(st->settings), ini);
  copy_path(st->machine_dir, sizeof(st->machine_dir), fs::absolute(dir).lexically_normal().string());

  // The current drive and directory: "C:\DIST" -> drive 2, "\DIST".
  std::string cwd = s.at("dos.cwd");
  // Expects a drive letter and a colon in front. "c:/dist/" gives 'C' - 'A' = 2, and the rest goes
  // from "/dist/" to "\DIST\" to "\DIST". A lone "\" keeps its backslash, being the root.
  int drive = std::toupper((unsigned char)cwd[0]) - 'A';
  std::string path = cwd.substr(2);
  for (char& c : path) {
    if (c == '/') c = '\\';
    c = char(std::toupper((unsigned char)c));
  }
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  if (path.size() >= DOS_CWD_MAX) {
    err = "dos.cwd is longer than DOS allows";
    return false;
  }
  st->current_drive = drive;
  copy_path(st->cwd[drive], DOS_CWD_MAX, path);

  const std::string& mode = s.at("clock.mode");
  // "auto" means virtual time for a headless run and real time otherwise.
  st->clock_virtual = mode == "virtual" || (mode == "auto" && headless);
  // The steady-clock instant at which time_ms would have been 0, so that real time goes on from
  // where the state stands: a reading of 100 s with time_ms 5000 gives 95 s.
  st->real_epoch_ns = mono_ns() - int64_t(st->time_ms) * 1000000;
  st->headless = headless;

  std::memset(st->fault_counts, 0, sizeof(st->fault_counts));
  // A printer's status change after COUNT bytes counts from the run's start.
  std::memset(st->lpt_bytes, 0, sizeof(st->lpt_bytes));
  std::memset(st->lpt_status, 0, sizeof(st->lpt_status));
  st->far_blocks_used = 0;  // no program runs yet, so none holds a block
  kbd_ring_clear(st);
  st->kbd_pending = 0;
  st->restart_pending = 0;
  st->script_group_count = st->script_next_group = st->script_key_count = 0;
  st->script_active = 0;
  // machine_attach opens a trace only when its path is not empty. A path must therefore be set
  // after this call and before attaching; through machine_open there is no such moment.
  st->trace_path[0] = st->stdout_path[0] = st->stderr_path[0] = 0;
  st->record_path[0] = 0;
  st->snapshot_prefix[0] = 0;
  st->snapshot_count = 0;
  st->run_end = RUN_END_PROGRAM;
  // The sound outputs are the launcher's to open; a speaker left on by a
  // launcher that was killed does not sound on into this run.
  st->speaker_sink = SINK_NONE;
  st->speaker_wav.path[0] = 0;
  st->speaker_hz = 0;
  return true;
}

std::string machine_default_dir() {
  // A variable that is set but empty counts as unset. Without XDG_DATA_HOME, a HOME of /home/u
  // gives /home/u/.local/share/dospc/default.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/dospc/default";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/dospc/default";
}

// ---- The process's view ---------------------------------------------------

void proc_missing() {
  std::fprintf(stderr, "dospc: a platform service was called before the machine was attached\n");
  std::abort();
}

bool proc_attached() { return g_proc != nullptr; }

MachineState* machine_prepare(const std::string& dir, const std::vector<std::string>& overrides, bool headless,
                              std::string& err) {
  SettingMap settings;
  // The order matters: creating comes first so that there is a machine.ini to read, and the first
  // step that fails leaves its reason in err.
  if (!machine_create(dir, err) || !machine_load_settings(dir, overrides, settings, err)) return nullptr;
  MachineState* st = machine_map_state(dir, err);
  if (!st) return nullptr;
  if (!machine_begin_run(st, dir, settings, headless, err)) {
    machine_unmap_state(st);
    return nullptr;
  }
  return st;
}

bool machine_open(const std::string& dir, const std::vector<std::string>& overrides, bool headless, std::string& err) {
  MachineState* st = machine_prepare(dir, overrides, headless, err);
  if (!st) return false;
  // This mapping can go: what was written stays in the file, and machine_attach maps it afresh.
  machine_unmap_state(st);
  return machine_attach(dir, err);
}

bool machine_attach(const std::string& dir, std::string& err) {
  // A process has one machine: a further call succeeds and keeps the first attachment, whatever
  // dir it names.
  if (g_proc) return true;
  MachineState* st = machine_map_state(dir, err);
  if (!st) return false;
  auto* p = new Process;
  p->dir = fs::absolute(dir).lexically_normal().string();
  p->st = st;
  // The parser lays the stored text over these defaults.
  p->settings = settings_defaults();
  std::string why;
  if (!settings_parse_ini(st->settings, "machine state", p->settings, why)) {
    err = why;
    // g_proc is not set yet, so giving back the mapping and the Process undoes everything.
    machine_unmap_state(st);
    delete p;
    return false;
  }
  // O_APPEND puts each write at the file's end, so processes sharing a trace do not overwrite each
  // other. If the open fails, trace_fd is negative and the run goes on untraced.
  if (st->trace_path[0]) p->trace_fd = ::open(st->trace_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

  // The C library's console starts with the whole screen as its window and
  // the colours of the cell under the cursor, blinking off.
  int cell = (st->cursor_row * SCREEN_COLS + st->cursor_col) % (SCREEN_ROWS * SCREEN_COLS);
  // The remainder above keeps the index on the screen. The mask drops the blink bit: 0x87 becomes
  // 0x07.
  p->con.attr = st->video[cell * 2 + 1] & 0x7F;
  const char* slow = std::getenv("DOSPC_NO_FAST_PATHS");
  p->fast_paths = !(slow && *slow && std::strcmp(slow, "0") != 0);
  // Must come before machine_trace_to, which reaches the process through proc().
  g_proc = p;
  if (p->trace_fd >= 0) machine_trace_to(p->trace_fd);
  return true;
}

void machine_trace_to(int fd) {
  Process& p = proc();
  // The bus holds plain pointers, so a subscriber leaves it before it is destroyed.
  if (p.trace_writer) event_unsubscribe(p.trace_writer.get());
  p.trace_writer.reset();
  // machine_attach passes the descriptor already held here; the comparison keeps it from being
  // closed.
  if (p.trace_fd >= 0 && p.trace_fd != fd) ::close(p.trace_fd);
  p.trace_fd = fd;
  if (fd < 0) return;
  p.trace_writer = trace_writer_open(fd);
  event_subscribe(p.trace_writer.get());
}

// The one table of drawn events: frontend_events builds its mask from it too. When the answer is
// false, *why is left as it was.
bool frontend_flush_of(EventType type, Frontend::Reason* why) {
  switch (type) {
    case EV_START: case EV_HANDOVER: case EV_SPAWN_END: *why = Frontend::START; return true;
    case EV_KEY_WAIT: *why = Frontend::KEY_WAIT; return true;
    case EV_WAIT: *why = Frontend::WAIT; return true;
    case EV_SCREEN: *why = Frontend::OUTPUT; return true;
    case EV_EXIT: case EV_EXEC: case EV_BOOT_END: *why = Frontend::END; return true;
    default: return false;
  }
}

uint64_t frontend_events() {
  uint64_t mask = 0;
  Frontend::Reason why;
  // Bit e stands for event type e, so type 3 adds 8; the mask has room for 64 types.
  for (int e = 0; e < EV_COUNT; ++e)
    if (frontend_flush_of(EventType(e), &why)) mask |= uint64_t(1) << e;
  return mask;
}

void machine_add_observer(std::unique_ptr<EventSubscriber> s) {
  if (!s) return;
  // The bus gets a plain pointer and the process keeps the ownership. Moving the unique_ptr does
  // not move the object, so the pointer stays good.
  event_subscribe(s.get());
  proc().observers.push_back(std::move(s));
}

void machine_set_frontend(std::unique_ptr<Frontend> f) {
  Process& p = proc();
  video_settle();  // a frontend draws what is in video memory
  // The old frontend leaves the bus first, because the assignment below destroys it.
  if (p.frontend) event_unsubscribe(p.frontend.get());
  p.frontend = std::move(f);
  if (p.frontend) event_subscribe(p.frontend.get());
}

// The order counts: services are dropped while the state is still mapped and g_proc set, the trace
// closes after the last of them that may write to it, and only then does the mapping go. A second
// call does nothing.
void machine_detach() {
  if (!g_proc) return;
  Process* p = g_proc;
  video_settle();  // the screen the run leaves behind
  // Printer outputs hand on their last bytes and may still trace.
  p->printers.reset();
  p->gfx.reset();
  p->searches.reset();
  // DOS frees a program's memory when it ends: its far blocks go back.
  p->far_memory.reset();
  if (p->dos) dos_context_free(p->dos);
  p->dos = nullptr;
  machine_set_frontend(nullptr);
  for (auto& o : p->observers) event_unsubscribe(o.get());
  p->observers.clear();
  machine_trace_to(-1);
  machine_unmap_state(p->st);
  g_proc = nullptr;
  delete p;
}

const std::string& setting(const std::string& key) {
  // Static, so that the reference returned for an unknown key stays valid.
  static const std::string empty;
  auto& s = proc().settings;
  auto it = s.find(key);
  return it == s.end() ? empty : it->second;
}

long setting_long(const std::string& key, long fallback) {
  const std::string& v = setting(key);
  if (v.empty()) return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  // Text left over after the number gives the fallback: "0x10" is 16, but "12ab" is not taken as
  // 12.
  return *end ? fallback : n;
}

}  // namespace pc
