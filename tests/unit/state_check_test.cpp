// A damaged machine state file: the check at map time names the field and
// starts the machine from power-on; the services' hot reads stay on their
// arrays even when a field is damaged while the state is mapped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/console.h"
#include "platform/devices/kbd_ring.h"
#include "platform/keyboard.h"
#include "platform/machine/state_check.h"
#include "tests/unit/test_machine.h"

namespace {

struct Damage {
  const char* name;
  std::function<void(pc::MachineState*)> apply;
  const char* field;  // what the check names
};

const std::vector<Damage>& damages() {
  static const std::vector<Damage> table = {
      {"RingHeadOutside", [](pc::MachineState* s) { s->kbd_head = 0xFFFF; }, "kbd_head 65535"},
      {"RingTailOutside", [](pc::MachineState* s) { s->kbd_tail = 0xFFFF; }, "kbd_tail 65535"},
      {"RingTailJustPast", [](pc::MachineState* s) { s->kbd_tail = pc::KBD_RING_SLOTS; }, "kbd_tail 16"},
      {"CursorOffScreen", [](pc::MachineState* s) { s->cursor_col = s->cursor_row = 255; }, "cursor_col 255"},
      {"CursorBelowScreen", [](pc::MachineState* s) { s->cursor_row = 25; }, "cursor_row 25"},
      {"ClockTooFar", [](pc::MachineState* s) { s->time_ms = uint64_t(1) << 53; }, "time_ms"},
      {"EpochTooFar", [](pc::MachineState* s) { s->real_epoch_ns = INT64_MIN; }, "real_epoch_ns"},
      {"DriveOutside", [](pc::MachineState* s) { s->current_drive = 26; }, "current_drive 26"},
      {"DirectoryUnterminated", [](pc::MachineState* s) { std::memset(s->cwd[2], 'A', pc::DOS_CWD_MAX); }, "cwd"},
      {"DirectoryNotAbsolute", [](pc::MachineState* s) { std::strcpy(s->cwd[3], "X"); }, "cwd"},
      {"UnknownVideoMode", [](pc::MachineState* s) { s->video_mode = 0xFF; }, "video_mode 255"},
      {"GraphicsPageOutside", [](pc::MachineState* s) { s->gfx_active_page = 7; }, "gfx_active_page 7"},
      {"TooManyScriptGroups", [](pc::MachineState* s) { s->script_group_count = 0xFFFFFFFF; },
       "script_group_count"},
      {"ScriptGroupPastKeys",
       [](pc::MachineState* s) {
         s->script_group_count = 1;
         s->script_key_count = 4;
         s->script_groups[0].first = 2;
         s->script_groups[0].count = 0xFFFFFFFF;
       },
       "script group keys"},
      {"SettingsUnterminated", [](pc::MachineState* s) { std::memset(s->settings, 'x', sizeof s->settings); },
       "settings"},
      {"TracePathUnterminated",
       [](pc::MachineState* s) { std::memset(s->trace_path, 'x', sizeof s->trace_path); }, "trace_path"},
      {"PendingScanCodeOutOfRange", [](pc::MachineState* s) { s->kbd_pending = 0xFFFF; }, "kbd_pending 65535"},
      {"UnknownRunEnd", [](pc::MachineState* s) { s->run_end = 9; }, "run_end 9"},
      {"RecordPathUnterminated",
       [](pc::MachineState* s) { std::memset(s->record_path, 'x', sizeof s->record_path); }, "record_path"},
      {"RecordStartTooFar", [](pc::MachineState* s) { s->record_start_ms = uint64_t(1) << 53; }, "record_start_ms"},
      {"UnknownSpeakerSink", [](pc::MachineState* s) { s->speaker_sink = 7; }, "speaker_sink 7"},
      {"WavPathUnterminated",
       [](pc::MachineState* s) { std::memset(s->speaker_wav.path, 'x', sizeof s->speaker_wav.path); },
       "speaker_wav.path"},
  };
  return table;
}

class DamagedState : public testing::TestWithParam<Damage> {};

TEST_P(DamagedState, CheckNamesTheField) {
  auto st = std::make_unique<pc::MachineState>();
  pc::machine_power_on(st.get());
  std::string why;
  ASSERT_TRUE(pc::state_valid(st.get(), why)) << why;
  GetParam().apply(st.get());
  EXPECT_FALSE(pc::state_valid(st.get(), why));
  EXPECT_EQ(why.rfind(GetParam().field, 0), 0u) << why;
}

// Damaged on disk, between runs: the next map says so in one line and
// hands out a powered-on state.
TEST_P(DamagedState, MapResetsToPowerOnWithOneLine) {
  TestMachine m;
  std::string dir = m.dir(), err;
  pc::MachineState* st = pc::machine_map_state(dir, err);
  ASSERT_NE(st, nullptr) << err;
  pc::kbd_ring_push(st, 'a');
  GetParam().apply(st);
  pc::machine_unmap_state(st);

  testing::internal::CaptureStderr();
  st = pc::machine_map_state(dir, err);
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(st, nullptr) << err;
  EXPECT_NE(said.find("machine.state is damaged (" + std::string(GetParam().field)), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  std::string why;
  EXPECT_TRUE(pc::state_valid(st, why)) << why;
  EXPECT_TRUE(pc::kbd_ring_empty(st));
  EXPECT_EQ(st->time_ms, 0u);
  pc::machine_unmap_state(st);

  // Mapped again: nothing more to say.
  testing::internal::CaptureStderr();
  st = pc::machine_map_state(dir, err);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  pc::machine_unmap_state(st);
}

INSTANTIATE_TEST_SUITE_P(Fields, DamagedState, testing::ValuesIn(damages()),
                         [](const testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

TEST(StateCheck, StateOfARunIsValid) {
  TestMachine m;
  std::string why;
  EXPECT_TRUE(pc::state_valid(m.st(), why)) << why;
}

// The programs discard waiting keys with "while (kbhit()) getch();": with
// an index out of the ring, that loop must end and read only the ring.
TEST(StateHotReads, DiscardLoopEndsWithRingIndexOutside) {
  for (uint16_t head : {uint16_t(0), uint16_t(5), uint16_t(0xFFFF)})
    for (uint16_t tail : {uint16_t(0), uint16_t(16), uint16_t(0x8000), uint16_t(0xFFFF)}) {
      TestMachine m;
      m.st()->kbd_head = head;
      m.st()->kbd_tail = tail;
      int taken = 0;
      while (kbd_key_waiting() && taken < 100) {
        kbd_get_key();
        ++taken;
      }
      // At most 15 keys, each an extended key (0, then its scan code).
      EXPECT_LE(taken, 2 * (pc::KBD_RING_SLOTS - 1)) << "head " << head << " tail " << tail;
      EXPECT_EQ(kbd_key_waiting(), 0);
      // The ring works again afterwards.
      EXPECT_TRUE(pc::kbd_ring_push(m.st(), 'q'));
      EXPECT_EQ(kbd_get_key(), 'q');
    }
}

TEST(StateHotReads, ConsoleWritesStayOnScreenWithCursorOutside) {
  TestMachine m;
  const std::function<void()> writes[] = {
      [] { con_put_text("abc"); },
      [] { con_put_char('\n'); },
      [] { con_teletype("x\ty\n", 4); },
      [] { con_printf("%d", 42); },
  };
  for (const auto& write : writes) {
    m.st()->cursor_col = m.st()->cursor_row = 255;
    write();
    EXPECT_LT(m.st()->cursor_col, pc::SCREEN_COLS);
    EXPECT_LT(m.st()->cursor_row, pc::SCREEN_ROWS);
  }
  // Clearing to the end of the line clears the last cell of the screen.
  uint8_t* last = &m.st()->video[(pc::SCREEN_ROWS * pc::SCREEN_COLS - 1) * 2];
  last[0] = 'Z';
  m.st()->cursor_col = m.st()->cursor_row = 255;
  con_clear_eol();
  pc::video_settle();  // read as a reader outside the console reads
  EXPECT_EQ(last[0], ' ');
}

}  // namespace
