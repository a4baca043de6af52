// The keyboard ring, the key script's release rules, the clock and the speaker.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "platform/devices/kbd_ring.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "tests/unit/test_machine.h"

namespace {

void add_group(pc::MachineState* st, uint32_t kind, uint64_t at, std::initializer_list<uint16_t> keys) {
  pc::ScriptGroup& g = st->script_groups[st->script_group_count++];
  g.kind = kind;
  g.at_ms = at;
  g.first = st->script_key_count;
  g.count = (uint32_t)keys.size();
  for (uint16_t k : keys) st->script_keys[st->script_key_count++] = k;
  st->script_active = 1;
}

TEST(Keyboard, RingHoldsFifteenKeysInOrder) {
  TestMachine m;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc::kbd_ring_push(m.st(), uint16_t('a' + i)));
  EXPECT_FALSE(pc::kbd_ring_push(m.st(), 'z'));  // full: dropped
  EXPECT_EQ(kbd_key_waiting(), 1);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(kbd_get_key(), 'a' + i);
  EXPECT_EQ(kbd_key_waiting(), 0);
}

TEST(Keyboard, ExtendedKeyArrivesAsZeroThenScanCode) {
  TestMachine m;
  pc::kbd_ring_push(m.st(), 0x3B00);  // F1
  pc::kbd_ring_push(m.st(), 0x011B);  // Esc
  pc::kbd_ring_push(m.st(), 0x00FF);  // any byte
  EXPECT_EQ(kbd_get_key(), 0);
  EXPECT_EQ(kbd_key_waiting(), 1);  // the scan code still waits
  EXPECT_EQ(kbd_get_key(), 0x3B);
  EXPECT_EQ(kbd_get_key(), 27);
  EXPECT_EQ(kbd_get_key(), 255);
}

TEST(Keyboard, WaitGroupsComeOnlyWhenTheProgramWaits) {
  TestMachine m;
  add_group(m.st(), pc::GROUP_ON_WAIT, 0, {'x', 'y'});
  // Testing for a key is not waiting for one: a discard loop sees nothing.
  EXPECT_EQ(kbd_key_waiting(), 0);
  clk_wait(1000);
  EXPECT_EQ(kbd_key_waiting(), 0);
  EXPECT_EQ(kbd_get_key(), 'x');
  EXPECT_EQ(kbd_key_waiting(), 1);
  EXPECT_EQ(kbd_get_key(), 'y');
}

TEST(Keyboard, TimedGroupsArriveWhenTheClockGetsThere) {
  TestMachine m;
  add_group(m.st(), pc::GROUP_AT_TIME, 500, {'a'});
  add_group(m.st(), pc::GROUP_AT_TIME, 2000, {'b'});
  clk_wait(499);
  EXPECT_EQ(kbd_key_waiting(), 0);
  clk_wait(1);
  EXPECT_EQ(kbd_key_waiting(), 1);
  EXPECT_EQ(kbd_get_key(), 'a');
  // A read with an empty ring moves the virtual clock to the next group.
  EXPECT_EQ(kbd_get_key(), 'b');
  EXPECT_EQ(clk_now_ms(), 2000u);
}

// A group released into the ring keeps the first 15 keys; the rest are lost
// as keys typed into a full PC buffer are.
TEST(Keyboard, ScriptKeysBeyondAFullRingAreLost) {
  TestMachine m;
  add_group(m.st(), pc::GROUP_ON_WAIT, 0,
            {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q'});
  for (int i = 0; i < 15; ++i) EXPECT_EQ(kbd_get_key(), 'a' + i) << i;
  EXPECT_EQ(kbd_key_waiting(), 0);
  EXPECT_FALSE(pc::script_release_for_wait(m.st()));  // p and q are gone, not still to come
}

TEST(Keyboard, EchoWritesTheKeyOnTheConsole) {
  TestMachine m;
  pc::kbd_ring_push(m.st(), 'Q');
  EXPECT_EQ(kbd_get_key_echo(), 'Q');
  EXPECT_EQ(m.st()->video[0], 'Q');
}

// A key poll asks the frontend for keys at most once per millisecond of
// machine time and at least every 64th poll; the plain steps ask every time.
// A key the frontend has is seen within that.
TEST(Keyboard, APollAsksTheFrontendOncePerMillisecondOrEvery64thPoll) {
  struct Keys : pc::Frontend {
    int asked = 0, key_at = 0;
    void on_event(const pc::MachineEvent&) override {}
    void flush(Reason) override {}
    bool pump_keys(int) override {
      if (++asked == key_at) kbd_ring_push(pc::proc().st, 'k');
      return true;
    }
  };
  const struct {
    const char* name;
    bool fast, clock_moves;
    int asked;  // in 640 polls
  } cases[] = {{"clock standing", true, false, 10}, {"clock moving", true, true, 640}, {"plain steps", false, false, 640}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine m;
    pc::proc().fast_paths = c.fast;
    auto keys = std::make_unique<Keys>();
    Keys* k = keys.get();
    pc::machine_set_frontend(std::move(keys));
    auto poll = [&] {
      if (c.clock_moves) ++m.st()->time_ms;
      return kbd_key_waiting();
    };
    for (int i = 0; i < 640; ++i) EXPECT_EQ(poll(), 0);
    EXPECT_EQ(k->asked, c.asked);
    k->key_at = k->asked + 1;  // the frontend has a key from its next ask on
    int polls = 0;
    while (!poll() && polls < 1000) ++polls;
    EXPECT_LT(polls, c.fast && !c.clock_moves ? 64 : 1);
    EXPECT_EQ(kbd_get_key(), 'k');
    pc::machine_set_frontend(nullptr);
  }
}

TEST(KeyboardDeathTest, AWaitWithNothingLeftEndsTheRunAsStalled) {
  EXPECT_EXIT(
      {
        TestMachine m;
        add_group(m.st(), pc::GROUP_ON_WAIT, 0, {'k'});
        kbd_get_key();
        kbd_get_key();
      },
      ::testing::ExitedWithCode(pc::EXIT_STALLED), "");
}

TEST(Clock, VirtualWaitsAreInstantAndAddUp) {
  TestMachine m;
  EXPECT_EQ(clk_now_ms(), 0u);
  clk_wait(200);
  clk_wait(100);
  EXPECT_EQ(clk_now_ms(), 300u);
}

TEST(Clock, RealClockWaits) {
  TestMachine m({"clock.mode=real"});
  auto before = clk_now_ms();
  clk_wait(30);
  EXPECT_GE(clk_now_ms() - before, 30u);
}

TEST(Speaker, ToneOf18HzOrLessChangesNothing) {
  TestMachine m;
  spk_tone(200);
  EXPECT_EQ(m.st()->speaker_hz, 200u);
  spk_tone(18);
  EXPECT_EQ(m.st()->speaker_hz, 200u);
  spk_tone(19);
  EXPECT_EQ(m.st()->speaker_hz, 19u);
  spk_silence();
  spk_tone(1);
  EXPECT_EQ(m.st()->speaker_hz, 0u);
}

}  // namespace
