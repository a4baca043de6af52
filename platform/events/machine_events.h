// The machine's event bus. A service raises each machine event once, where
// it happens; the observers of the machine (the trace writer, the terminal,
// later the window and the sound) subscribe to the events they want. A new
// observer is a new subscriber, never an edit at the places events happen.
//
//   MachineEvent(EV_TONE).num("hz", hz).raise();
//
// An event nobody wants costs one mask test: its fields are not even
// recorded. A costly field (the screen at a key wait) is given as a
// function, called only when a subscriber reads the event's fields.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

// Every event of the machine. The names and the fields are in the
// catalogue (event_catalogue.cpp), the one table that the trace's JSON
// names and docs/dospc.md follow.
enum EventType : uint8_t {
  EV_START, EV_EXIT, EV_STDOUT, EV_STDERR, EV_TONE, EV_SILENCE, EV_BEEP,
  EV_WAIT, EV_KEY_WAIT, EV_KEY, EV_KEY_DROPPED, EV_CURSOR, EV_STALLED,
  EV_SPAWN, EV_SPAWN_END, EV_SPAWN_FAILED, EV_EXEC, EV_EXEC_FAILED,
  EV_RESTART, EV_RESTART_RETURNED, EV_BOOT, EV_BOOT_MISSING,
  EV_GFX_MODE, EV_GFX_PAGE, EV_PRINTER, EV_PRINTER_INIT, EV_PRINTER_STATUS,
  EV_PRINTER_FAULT, EV_CRASH,
  // Not traced: the screen changed (console or graphics writes), raised at
  // every write so that a frontend can redraw, throttled by itself; the
  // screen and keyboard are handed to a program about to start; the boot
  // is over and the launcher leaves the machine.
  EV_SCREEN, EV_HANDOVER, EV_BOOT_END,
  EV_COUNT
};
static_assert(EV_COUNT <= 64, "event masks are 64 bits");

struct EventInfo {
  EventType type;
  const char* name;    // the trace's "ev"
  const char* fields;  // the fields, in the order they are written
  bool traced;         // written to the trace
};

// The catalogue, in the order of EventType.
const std::vector<EventInfo>& event_catalogue();
const EventInfo& event_info(EventType type);

class MachineEvent;

// An observer of the machine. `wanted` is the mask of event types it is
// told of (bit 1 << type); `wants_fields` says whether it reads fields
// (a subscriber that only needs to know that something happened sets it
// to 0, so costly fields are not built for it).
struct EventSubscriber {
  virtual ~EventSubscriber() = default;
  uint64_t wanted = 0;
  uint64_t wants_fields = 0;
  virtual void on_event(const MachineEvent& ev) = 0;
};

// Subscribers of this process, told in the order they subscribed.
void event_subscribe(EventSubscriber* s);
void event_unsubscribe(EventSubscriber* s);
// Whether anyone of this process wants events of `type` at all.
bool event_wanted(EventType type);

// One event under construction. Text fields keep views of the caller's
// bytes: raise() the event in the statement that builds it.
class MachineEvent {
 public:
  enum Kind : uint8_t { NUM, DOS_TEXT, TEXT, BOOL, DOS_ARGS, LAZY_JSON };
  struct Field {
    const char* key;
    Kind kind;
    long long num = 0;
    std::string_view text;                // DOS_TEXT (code page 437 bytes), TEXT (UTF-8)
    char* const* args = nullptr;          // DOS_ARGS: argv, from argv[1] to the null
    std::function<std::string()> json;  // LAZY_JSON: made when read
  };

  explicit MachineEvent(EventType type);
  MachineEvent& num(const char* key, long long value);
  // Bytes of the machine: code page 437, control bytes as they are.
  MachineEvent& dos_text(const char* key, std::string_view bytes);
  // Text of the host that is UTF-8 already (bytes that are not valid
  // UTF-8 are read as code page 437 by the writers).
  MachineEvent& str(const char* key, std::string_view utf8);
  MachineEvent& boolean(const char* key, bool value);
  // A program's arguments: argv[1] up to the terminating null, each a DOS text.
  MachineEvent& dos_args(const char* key, char* const argv[]);
  // A JSON value that is costly to make: made only for a subscriber that
  // reads fields.
  template <class Make>
  MachineEvent& lazy_json(const char* key, Make&& make) {
    if (recorded_) add_lazy(key, std::function<std::string()>(std::forward<Make>(make)));
    return *this;
  }
  void raise();

  EventType type() const { return type_; }
  unsigned long long time_ms() const { return t_; }
  const std::vector<Field>& fields() const { return fields_; }
  // The field `key`, or nullptr.
  const Field* field(const char* key) const;

 private:
  void add_lazy(const char* key, std::function<std::string()> make);
  EventType type_;
  bool on_;        // somebody wants this event
  bool recorded_;  // somebody reads its fields
  unsigned long long t_ = 0;
  std::vector<Field> fields_;
};

}  // namespace pc
