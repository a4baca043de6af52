// Field-by-field check of a mapped machine state.
#include "platform/machine/state_check.h"

#include <cstring>

namespace pc {
namespace {

// A text field of the state: its terminating NUL lies inside the field.
bool terminated(const char* s, size_t size) { return std::memchr(s, 0, size) != nullptr; }

// Holds a reference to the caller's string, so it must not outlive the call that made it.
struct Checker {
  std::string& why;
  bool ok = true;
  // Records the first field that fails; later failures are not named.
  void need(bool cond, const char* field, unsigned long long value) {
    // Once a check has failed, later calls return here, so `why` keeps naming the first bad field
    // although the remaining checks still run.
    if (cond || !ok) return;
    ok = false;
    why = std::string(field) + " " + std::to_string(value);
  }
  // The number reported is the size of the field, not its content: an unterminated trace_path
  // gives "trace_path 1024".
  void text(const char* s, size_t size, const char* field) { need(terminated(s, size), field, size); }
};

bool video_mode_known(uint8_t mode) { return mode == 3 || mode == 0x0E || mode == 0x10; }

}  // namespace

// Only reads the state; `why` is left as it was when all checks pass. The magic, version and size
// fields are not looked at here.
bool state_valid(const MachineState* st, std::string& why) {
  Checker c{why};
  // The fields compared with an upper bound alone are unsigned, so no test against zero is needed.
  c.need(st->cursor_col < SCREEN_COLS, "cursor_col", st->cursor_col);
  c.need(st->cursor_row < SCREEN_ROWS, "cursor_row", st->cursor_row);
  c.need(st->cursor_start < 32, "cursor_start", st->cursor_start);
  c.need(st->cursor_end < 32, "cursor_end", st->cursor_end);
  c.need(st->cursor_visible <= 1, "cursor_visible", st->cursor_visible);
  c.need(video_mode_known(st->video_mode), "video_mode", st->video_mode);

  c.need(st->kbd_head < KBD_RING_SLOTS, "kbd_head", st->kbd_head);
  c.need(st->kbd_tail < KBD_RING_SLOTS, "kbd_tail", st->kbd_tail);
  c.need((st->kbd_pending & ~0x1FF) == 0, "kbd_pending", st->kbd_pending);  // 0, or 0x100 | scan

  // At the limit, 2^42 ms times 1,000,000 is about 4.4e18 ns, below the signed 64-bit maximum of
  // about 9.2e18.
  c.need(st->time_ms <= STATE_TIME_MAX_MS, "time_ms", st->time_ms);
  // Host monotonic time of power on: within the same range either side of
  // zero, so that "now - epoch" cannot overflow.
  constexpr int64_t epoch_max = int64_t(1) << 62;
  // A negative epoch is allowed. One that is out of range appears in the message as a large
  // unsigned number because of the cast.
  c.need(st->real_epoch_ns > -epoch_max && st->real_epoch_ns < epoch_max, "real_epoch_ns",
         (unsigned long long)st->real_epoch_ns);
  c.need(st->clock_virtual <= 1, "clock_virtual", st->clock_virtual);
  c.need(st->headless <= 1, "headless", st->headless);

  c.need(st->current_drive < DOS_DRIVES, "current_drive", st->current_drive);
  for (const auto& cwd : st->cwd) {
    c.text(cwd, DOS_CWD_MAX, "cwd");
    // An empty directory fails too, reported as "cwd 0", since even the root must be a backslash.
    c.need(cwd[0] == '\\', "cwd", (unsigned char)cwd[0]);
  }

  c.need(st->script_group_count <= SCRIPT_MAX_GROUPS, "script_group_count", st->script_group_count);
  // Equal to the count is valid: it means that no group is left to release.
  c.need(st->script_next_group <= st->script_group_count, "script_next_group", st->script_next_group);
  c.need(st->script_key_count <= SCRIPT_MAX_KEYS, "script_key_count", st->script_key_count);
  c.need(st->script_active <= 1, "script_active", st->script_active);
  // The test of c.ok keeps the loop inside script_groups: if script_group_count was found too
  // large above, the loop never starts.
  for (uint32_t i = 0; c.ok && i < st->script_group_count; ++i) {
    const ScriptGroup& g = st->script_groups[i];
    c.need(g.kind <= GROUP_AT_TIME, "script group kind", g.kind);
    // Written as a subtraction because first + count could wrap: first 10 and count 0xFFFFFFFF add
    // up to 9 in 32 bits and would pass. The left-hand test has to come first, as it keeps the
    // subtraction from going below zero.
    c.need(g.first <= st->script_key_count && g.count <= st->script_key_count - g.first, "script group keys",
           g.first);
    c.need(g.at_ms <= STATE_TIME_MAX_MS, "script group time", g.at_ms);
  }

  c.text(st->trace_path, STATE_PATH_MAX, "trace_path");
  c.text(st->stdout_path, STATE_PATH_MAX, "stdout_path");
  c.text(st->stderr_path, STATE_PATH_MAX, "stderr_path");
  c.text(st->machine_dir, STATE_PATH_MAX, "machine_dir");
  c.text(st->snapshot_prefix, STATE_PATH_MAX, "snapshot_prefix");
  c.need(st->run_end <= RUN_END_RESTARTED, "run_end", st->run_end);
  c.text(st->record_path, STATE_PATH_MAX, "record_path");
  c.need(st->record_start_ms <= STATE_TIME_MAX_MS, "record_start_ms", st->record_start_ms);
  c.text(st->settings, STATE_SETTINGS_MAX, "settings");

  // The sound: the sink, the WAV file's path and the square waves' levels.
  c.need(st->speaker_sink <= SINK_BELL, "speaker_sink", st->speaker_sink);
  c.text(st->speaker_wav.path, STATE_PATH_MAX, "speaker_wav.path");
  // 32767 is the largest signed 16-bit sample.
  c.need(st->speaker_wav.wave.amplitude <= 32767, "speaker_wav.wave.amplitude", st->speaker_wav.wave.amplitude);

  // Both page numbers index gfx_pages.
  c.need(st->gfx_active_page < GFX_PAGES, "gfx_active_page", st->gfx_active_page);
  c.need(st->gfx_visual_page < GFX_PAGES, "gfx_visual_page", st->gfx_visual_page);
  return c.ok;
}

}  // namespace pc
