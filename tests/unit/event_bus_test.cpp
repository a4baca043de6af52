// The machine-event bus: who is told of what, in which order, and what an
// event that nobody (or nobody reading fields) wants costs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/machine_events.h"
#include "tests/unit/test_machine.h"

namespace {

using pc::EventSubscriber;
using pc::MachineEvent;

uint64_t bit(pc::EventType t) { return uint64_t(1) << t; }

// Notes each event it is told of, with its fields written out.
struct Recorder : EventSubscriber {
  Recorder(const char* name, uint64_t events, uint64_t fields, std::vector<std::string>& log)
      : name(name), log(log) {
    wanted = events;
    wants_fields = fields;
  }
  void on_event(const MachineEvent& ev) override {
    std::string line = name + ":" + pc::event_info(ev.type()).name;
    // Fields are there for whoever reads them; one that does not want them
    // only learns that the event happened.
    if (wants_fields >> ev.type() & 1)
      for (const auto& f : ev.fields()) {
        line += std::string(" ") + f.key + "=";
        line += f.kind == MachineEvent::NUM ? std::to_string(f.num)
                : f.kind == MachineEvent::LAZY_JSON ? f.json()
                                                    : std::string(f.text);
      }
    log.push_back(line);
    if (leave_when_told) pc::event_unsubscribe(this);
  }
  std::string name;
  std::vector<std::string>& log;
  bool leave_when_told = false;
};

class EventBus : public ::testing::Test {
 protected:
  TestMachine m;
  std::vector<std::string> log;
  int made = 0;  // how often the costly field was made
  void raise_tone(int hz) {
    MachineEvent(pc::EV_TONE).num("hz", hz).lazy_json("screen", [this] {
      ++made;
      return std::string("\"costly\"");
    }).raise();
  }
};

TEST_F(EventBus, EachSubscriberIsToldOfWhatItWantsInTheOrderItSubscribed) {
  Recorder fields("a", bit(pc::EV_TONE) | bit(pc::EV_SILENCE), ~uint64_t(0), log);
  Recorder bare("b", bit(pc::EV_TONE), 0, log);
  pc::event_subscribe(&fields);
  pc::event_subscribe(&bare);
  EXPECT_TRUE(pc::event_wanted(pc::EV_TONE));
  EXPECT_FALSE(pc::event_wanted(pc::EV_KEY));

  raise_tone(440);
  MachineEvent(pc::EV_SILENCE).raise();
  MachineEvent(pc::EV_KEY).num("code", 1).raise();  // nobody wants it
  EXPECT_EQ(log, (std::vector<std::string>{"a:tone hz=440 screen=\"costly\"", "b:tone", "a:silence"}));
  EXPECT_EQ(made, 1) << "made for the one that reads it, not for the other";

  pc::event_unsubscribe(&fields);
  pc::event_unsubscribe(&bare);
}

TEST_F(EventBus, ACostlyFieldIsNotMadeWhenNobodyReadsFields) {
  raise_tone(200);  // nobody subscribed
  Recorder bare("b", bit(pc::EV_TONE), 0, log);
  pc::event_subscribe(&bare);
  raise_tone(300);
  EXPECT_EQ(log, (std::vector<std::string>{"b:tone"}));
  EXPECT_EQ(made, 0);
  pc::event_unsubscribe(&bare);
  raise_tone(400);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(pc::event_wanted(pc::EV_TONE));
}

TEST_F(EventBus, ASubscriberThatLeavesWhileToldDoesNotCostTheNextOneTheEvent) {
  Recorder first("a", bit(pc::EV_TONE), 0, log);
  Recorder second("b", bit(pc::EV_TONE), 0, log);
  first.leave_when_told = true;
  pc::event_subscribe(&first);
  pc::event_subscribe(&second);
  raise_tone(100);
  raise_tone(200);
  EXPECT_EQ(log, (std::vector<std::string>{"a:tone", "b:tone", "b:tone"}));
  pc::event_unsubscribe(&second);
}

}  // namespace
