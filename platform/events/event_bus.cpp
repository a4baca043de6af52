// The bus: the subscribers of this process and the masks of what they want,
// kept with the process so that an event nobody wants costs one test.
#include <algorithm>

#include "platform/clock.h"
#include "platform/events/machine_events.h"
#include "platform/machine/machine.h"

namespace pc {
namespace {

void recompute(Process& p) {
  p.events_wanted = p.event_fields_wanted = 0;
  for (EventSubscriber* s : p.subscribers) {
    p.events_wanted |= s->wanted;
    p.event_fields_wanted |= s->wanted & s->wants_fields;
  }
}

}  // namespace

void event_subscribe(EventSubscriber* s) {
  Process& p = proc();
  p.subscribers.push_back(s);
  recompute(p);
}

void event_unsubscribe(EventSubscriber* s) {
  Process& p = proc();
  p.subscribers.erase(std::remove(p.subscribers.begin(), p.subscribers.end(), s), p.subscribers.end());
  recompute(p);
}

bool event_wanted(EventType type) { return proc_attached() && (proc().events_wanted >> type & 1); }

MachineEvent::MachineEvent(EventType type) : type_(type) {
  on_ = proc_attached() && (proc().events_wanted >> type & 1);
  recorded_ = on_ && (proc().event_fields_wanted >> type & 1);
  if (on_) t_ = clk_now_ms();
}

MachineEvent& MachineEvent::num(const char* key, long long value) {
  if (recorded_) fields_.push_back(Field{key, NUM, value, {}, nullptr, {}});
  return *this;
}

MachineEvent& MachineEvent::dos_text(const char* key, std::string_view bytes) {
  if (recorded_) fields_.push_back(Field{key, DOS_TEXT, 0, bytes, nullptr, {}});
  return *this;
}

MachineEvent& MachineEvent::str(const char* key, std::string_view utf8) {
  if (recorded_) fields_.push_back(Field{key, TEXT, 0, utf8, nullptr, {}});
  return *this;
}

MachineEvent& MachineEvent::boolean(const char* key, bool value) {
  if (recorded_) fields_.push_back(Field{key, BOOL, value ? 1 : 0, {}, nullptr, {}});
  return *this;
}

MachineEvent& MachineEvent::dos_args(const char* key, char* const argv[]) {
  if (recorded_) fields_.push_back(Field{key, DOS_ARGS, 0, {}, argv, {}});
  return *this;
}

void MachineEvent::add_lazy(const char* key, std::function<std::string()> make) {
  fields_.push_back(Field{key, LAZY_JSON, 0, {}, nullptr, std::move(make)});
}

const MachineEvent::Field* MachineEvent::field(const char* key) const {
  for (const Field& f : fields_)
    if (std::string_view(f.key) == key) return &f;
  return nullptr;
}

void MachineEvent::raise() {
  // Whoever is told may read the screen; a child or the launcher may read it next.
  video_settle();
  if (!on_) return;
  // By index: a subscriber may unsubscribe while it is told. When the one
  // just told is no longer at its place, the next one has moved there.
  const std::vector<EventSubscriber*>& subs = proc().subscribers;
  for (size_t i = 0; i < subs.size();) {
    EventSubscriber* s = subs[i];
    if (s->wanted >> type_ & 1) s->on_event(*this);
    if (i < subs.size() && subs[i] == s) ++i;
  }
}

}  // namespace pc
