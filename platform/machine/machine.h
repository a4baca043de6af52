// The machine as one process sees it: the machine directory, its settings,
// the mapped state file, and the per-process state of the services (the
// C library's view: text window, colours, open files). This is the only
// global state of the platform; every service reaches it through proc().
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/machine_events.h"
#include "platform/machine/machine_state.h"

namespace pc {

// ---- Settings -------------------------------------------------------------

// "section.key" (lower case) -> value, after defaults, machine.ini and --set.
using SettingMap = std::map<std::string, std::string>;

// What a value of a key may be.
struct SettingRule {
  enum Kind { TEXT, WORDS, NUMBER, CUSTOM } kind = TEXT;
  const char* words = nullptr;  // WORDS: the words allowed, blank-separated, read without case
  long min = 0, max = 0;        // NUMBER: decimal or 0x hex, within min..max
  bool (*check)(const std::string& value, std::string& why) = nullptr;  // CUSTOM
};

struct SettingInfo {
  const char* key;      // "dos.version": section.key
  const char* def;      // default value
  const char* doc;      // one line for machine.ini and `dospc settings`
  SettingRule rule;
};

// Every known key, in the order machine.ini documents them.
const std::vector<SettingInfo>& setting_catalogue();

// Parses machine.ini text into `out` (which holds the defaults already).
// On a malformed line or an unknown key returns false and says in `err`
// which line ("machine.ini:7: ...").
bool settings_parse_ini(const std::string& text, const std::string& name,
                        SettingMap& out, std::string& err);
// Applies one "SECTION.KEY=VALUE"; false with `err` naming the key when the
// key is unknown or the value invalid.
bool settings_apply(const std::string& assignment, SettingMap& out, std::string& err);
// Checks one value for its key; false with a reason in `err`.
bool settings_check(const std::string& key, const std::string& value, std::string& err);
SettingMap settings_defaults();
std::string settings_to_ini(const SettingMap& s);
// The text of a fresh machine.ini: every key with its default and its doc line.
std::string settings_default_ini();
// The same with the values of `values` (a key that differs from its default
// also names the default).
std::string settings_ini_text(const SettingMap& values);

// ---- Machine directory ----------------------------------------------------

// Makes DIR a machine when it is not one yet: machine.ini with every key at
// its default, drives/c/, and a powered-on state file. False with `err`.
bool machine_create(const std::string& dir, std::string& err);
// Reads DIR/machine.ini over the defaults and applies the overrides.
bool machine_load_settings(const std::string& dir, const std::vector<std::string>& overrides,
                           SettingMap& out, std::string& err);
// Maps DIR/machine.state (created at power-on state when absent).
MachineState* machine_map_state(const std::string& dir, std::string& err);
void machine_unmap_state(MachineState* st);
// What the BIOS does when it sets the colour text mode: a blank screen in
// light grey on black, the cursor home in its normal shape, mode 3.
void machine_text_mode(MachineState* st);
// Puts the hardware into its power-on state: blank screen in light grey on
// black, cursor at the top left, empty keyboard, clock at 0.
void machine_power_on(MachineState* st);
// Prepares a run on an attached state: writes the resolved settings into
// the state, sets the current drive and directory from dos.cwd, the clock
// mode and the headless flag. The keyboard starts empty (ring and pending
// scan code): between two runs from the host the DOS prompt would have
// read what was left.
bool machine_begin_run(MachineState* st, const std::string& dir, const SettingMap& s,
                       bool headless, std::string& err);

// The default machine used when a program binary runs without the launcher.
std::string machine_default_dir();

// The machine set-up every run starts with: makes DIR a machine when it is
// not one, reads its settings with `overrides`, maps the state and begins
// the run. Returns the mapped state (the caller unmaps it), or nullptr with
// `err`.
MachineState* machine_prepare(const std::string& dir, const std::vector<std::string>& overrides, bool headless,
                              std::string& err);
// machine_prepare, then attach this process to the machine.
bool machine_open(const std::string& dir, const std::vector<std::string>& overrides, bool headless, std::string& err);

// ---- The process's view ---------------------------------------------------

// Fault injector kinds: every host file operation of the DOS layer counts
// under one of these, and faults.op selects which kind fails.
enum FaultKind {
  FAULT_OPEN, FAULT_READ, FAULT_WRITE, FAULT_SEEK, FAULT_SIZE, FAULT_CLOSE,
  FAULT_DELETE, FAULT_RENAME, FAULT_MKDIR, FAULT_RMDIR, FAULT_CHDIR,
  FAULT_FIND, FAULT_ATTRIB, FAULT_EXISTS, FAULT_KIND_COUNT
};
static_assert(FAULT_KIND_COUNT <= FAULT_KINDS);
// The faults.op name of a kind ("open", ...); "any" for FAULT_KIND_COUNT,
// the counter of them all.
const char* fault_kind_name(int kind);

struct DosContext;  // open handles, streams and errno of the DOS layer
void dos_context_free(DosContext* ctx);

// Things a frontend does for the process: show the machine (it subscribes
// to the machine's events) and feed keys.
struct Frontend : EventSubscriber {
  enum Reason { START, KEY_WAIT, WAIT, OUTPUT, END };
  // Brings what the person sees up to date with the machine.
  virtual void flush(Reason why) = 0;
  // Called while the program waits for a key with an empty ring; puts the
  // keys that arrived into the ring. Returns false when no key can ever
  // arrive (input closed).
  virtual bool pump_keys(int timeout_ms) = 0;
};

// The events a frontend draws at, and what each asks of it: a whole frame
// when a program starts or hands over (START), waits for a key or for time,
// writes (OUTPUT, throttled by the frontend) or ends (END).
uint64_t frontend_events();
// The flush `type` asks for; false for an event a frontend does not draw at.
bool frontend_flush_of(EventType type, Frontend::Reason* why);

// Per-process state of a service that keeps some (graphics, printer ports):
// made by that service on first use, dropped when the process detaches.
struct ServiceState {
  virtual ~ServiceState() = default;
};

struct ConsoleContext {
  int win_left = 1, win_top = 1, win_right = 80, win_bottom = 25;  // screen cells
  uint8_t attr = 0x07;
};

// What a process knows of the text rows without reading them: from
// `from` up to `to` (0-based columns, `to` exclusive) row r holds blanks in
// `attr`. Known while the machine's video_writes is `writes`; `to` = 0 for
// a row nothing is known of. Lets a clear to the end of a row that is
// mostly blank already store only the cells that are not.
struct BlankRows {
  uint32_t writes = 0;
  uint8_t from[SCREEN_ROWS] = {};
  uint8_t to[SCREEN_ROWS] = {};
  uint8_t attr[SCREEN_ROWS] = {};
  // The last clear to the end of row r followed by a short text at the
  // clear's place: the clear (a PendingClear as a word; ~0 for none), the
  // cursor before and after the text (column, row) and the text's bytes up
  // to and with its terminating zero. While known, the row holds what the
  // two left; the same clear and text again change nothing.
  uint32_t text_clear[SCREEN_ROWS];
  uint16_t text_at[SCREEN_ROWS] = {}, text_after[SCREEN_ROWS] = {};
  uint8_t text[SCREEN_ROWS][16] = {};
  BlankRows() { forget_texts(); }
  void forget_texts() {
    for (uint32_t& c : text_clear) c = ~0u;
  }
};

// A clear to the end of a row that the console has taken but not yet stored
// (row < 0: none), with the fast paths: the text a program writes next at
// the same place is most often the one the row already holds, and then
// nothing is stored at all. Whatever reads video memory settles it first
// (video_settle).
struct PendingClear {
  int8_t row = -1;
  uint8_t col = 0, end = 0, attr = 0;  // 0-based first column, end column exclusive
};

struct Process {
  std::string dir;              // machine directory
  MachineState* st = nullptr;   // the mapped hardware
  SettingMap settings;          // resolved settings of this run
  std::string program;          // the running program's name, for the trace
  int trace_fd = -1;
  ConsoleContext con;
  BlankRows blank_rows;
  PendingClear pending_clear;
  DosContext* dos = nullptr;    // created by the DOS layer on first use
  std::unique_ptr<ServiceState> gfx;       // the graphics library's state
  std::unique_ptr<ServiceState> printers;  // the printer ports' open outputs
  std::unique_ptr<ServiceState> searches;  // open find first/next searches
  std::unique_ptr<ServiceState> far_memory;  // far blocks this process holds
  std::unique_ptr<Frontend> frontend;
  // The event bus of this process: who is told, and the masks of the
  // event types somebody wants and somebody reads the fields of.
  std::vector<EventSubscriber*> subscribers;
  uint64_t events_wanted = 0;
  uint64_t event_fields_wanted = 0;
  std::unique_ptr<EventSubscriber> trace_writer;
  std::vector<std::unique_ptr<EventSubscriber>> observers;
  // The fast paths under byte loops (console, printer send, key poll, clock
  // tick); DOSPC_NO_FAST_PATHS in the environment turns them off, so that a
  // test can compare their results with the plain steps'.
  bool fast_paths = true;
  // Machine time of the last printer job tick on the virtual clock: at the
  // same time a tick finds nothing new to end.
  uint64_t jobs_ticked_ms = ~0ull;
  // When a key poll last asked the frontend for keys, and the polls since.
  uint64_t keys_asked_ms = ~0ull;
  uint32_t polls_unasked = 0;
  // The faults.op setting, looked up at the first file operation.
  const std::string* fault_op = nullptr;
};

// The machine this process is attached to. Calling a service before
// attaching is a programming error and aborts with a message. Inline: every
// service entry asks for it, many of them for every byte a program handles.
extern Process* g_proc;
[[noreturn]] void proc_missing();
inline Process& proc() {
  if (!g_proc) [[unlikely]] proc_missing();
  return *g_proc;
}
bool proc_attached();

// Stores a clear the console has taken and not stored yet, so that video
// memory holds what the program wrote. Every reader of video memory in the
// process calls it first: an event raised (the trace, frontends, the
// recorder), a child started, the end of the run, a mode change.
void video_settle_pending(Process& p);
inline void video_settle() {
  if (g_proc && g_proc->pending_clear.row >= 0) [[unlikely]] video_settle_pending(*g_proc);
}

// Whether anyone of this process wants events of `type`: the inline test a
// per-byte service makes before it builds an event.
inline bool proc_event_wanted(int type) { return g_proc && (g_proc->events_wanted >> type & 1); }

// Attaches to the machine in DIR (already prepared by machine_begin_run).
// The trace writer subscribes when the run has a trace.
bool machine_attach(const std::string& dir, std::string& err);
void machine_detach();
// Makes `fd` (or none: -1) the trace of this process: the trace writer
// subscribes to the events and writes them there. The process closes the
// previous trace descriptor.
void machine_trace_to(int fd);
// Makes `f` (or none) the process's frontend, subscribed to the events.
void machine_set_frontend(std::unique_ptr<Frontend> f);
// Subscribes one more observer of the machine (a recorder, a sound
// output) for as long as the process is attached; nullptr does nothing.
void machine_add_observer(std::unique_ptr<EventSubscriber> s);

// A setting of the attached machine ("" when unknown).
const std::string& setting(const std::string& key);
long setting_long(const std::string& key, long fallback);

// Counts one host file operation of `kind` and says whether the fault
// injector makes it fail; then `*dos_error` is the DOS error to report.
bool fault_injected(FaultKind kind, int* dos_error);

// Documented exit statuses of a run that did not end by itself.
constexpr int EXIT_STALLED = 124;     // a key was awaited and the script had none left
constexpr int EXIT_RESTARTED = 125;   // the program restarted the machine
constexpr int EXIT_LAUNCH_ERROR = 120;  // the machine or the program could not be set up
constexpr int EXIT_LEFT = 123;        // the person pressed the terminal's leave key

// Ends the process's run: flushes the DOS streams, traces the exit, flushes
// the frontend and leaves the process with `code`.
[[noreturn]] void machine_exit(int code);

}  // namespace pc
