// The hardware state of one virtual PC: a plain structure laid out in the
// machine's state file, which every process running on the machine maps.
// Only fixed-size fields: the file is shared between processes and must
// mean the same to each of them.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint32_t STATE_MAGIC = 0x31435044;  // "DPC1"
constexpr uint32_t STATE_VERSION = 4;

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;

constexpr int KBD_RING_SLOTS = 16;  // the BIOS ring: 16 slots hold 15 keys

constexpr int SCRIPT_MAX_GROUPS = 2048;
constexpr int SCRIPT_MAX_KEYS = 16384;

constexpr int GFX_WIDTH = 640;
constexpr int GFX_HEIGHT = 200;
constexpr int GFX_PAGES = 4;

constexpr int DOS_DRIVES = 26;
constexpr int DOS_CWD_MAX = 68;  // "\DIR\...": 64 characters and room to spare

constexpr int STATE_PATH_MAX = 1024;
constexpr int STATE_SETTINGS_MAX = 16384;

constexpr int FAULT_KINDS = 16;

constexpr int SPEAKER_RING_SLOTS = 256;
constexpr int SPEAKER_RATE = 48000;  // samples per second of every sound output

// Where the speaker sounds in this run, as the launcher opened speaker.output.
enum SpeakerSink : uint32_t {
  SINK_NONE = 0,
  SINK_SDL = 1,   // the host's sound system, played by the launcher
  SINK_WAV = 2,   // a WAV file on the machine's timeline
  SINK_BELL = 3,  // the terminal bell, rung by the terminal frontend
};

// One change of the speaker, at host monotonic time and machine time.
struct SpeakerChange {
  int64_t host_ns;
  uint64_t machine_ms;
  uint32_t hz;  // 0 = silent
  uint32_t pad;
};

// A square wave in integer steps: `phase` counts 1/SPEAKER_RATE cycles, the
// first half of the period is high. `resting`: silence was rendered since
// the last tone, so the next tone starts a fresh period.
struct SquareWave {
  uint32_t hz;
  uint32_t phase;
  uint32_t resting;
  uint32_t amplitude;  // 0-32767
};

// The WAV file of speaker.output = wav:FILE, written by whichever process
// changes the speaker: the samples up to each change, on the machine's clock.
struct SpeakerWav {
  char path[STATE_PATH_MAX];  // "" = none
  int64_t origin_ns;          // host time of sample 0 (real clock)
  uint64_t origin_ms;         // machine time of sample 0 (virtual clock)
  uint64_t samples;           // samples in the file so far
  SquareWave wave;            // what sounds since the last sample written
};

// How a group of scripted keys is released into the keyboard ring.
enum ScriptGroupKind : uint32_t {
  GROUP_AHEAD = 0,  // typed before the program starts
  GROUP_ON_WAIT = 1,  // when the program next waits for a key with an empty ring
  GROUP_AT_TIME = 2,  // when the machine clock reaches at_ms
};

// Why a program's process ended, when the machine ended it: the launcher
// tells the user, since the status alone (124, 125) could be an exit code.
enum RunEnd : uint32_t {
  RUN_END_PROGRAM = 0,    // the program ended by itself
  RUN_END_STALLED = 1,    // a key was awaited that could never come
  RUN_END_RESTARTED = 2,  // the program restarted the machine
};

struct ScriptGroup {
  uint32_t kind;
  uint32_t first;  // index into MachineState::script_keys
  uint32_t count;
  uint32_t pad;
  uint64_t at_ms;
};

struct MachineState {
  uint32_t magic;
  uint32_t version;
  uint32_t size;
  uint32_t pad0;

  // Text video memory as at B800:0000: character byte, attribute byte.
  uint8_t video[SCREEN_ROWS * SCREEN_COLS * 2];
  // BIOS cursor: 0-based column and row, scan lines of the shape, visible flag.
  uint8_t cursor_col;
  uint8_t cursor_row;
  uint8_t cursor_start;
  uint8_t cursor_end;
  uint8_t cursor_visible;
  uint8_t video_mode;  // 3 = 80x25 colour text; 0x0E/0x10 graphics
  uint8_t pad1[2];
  // Counts the writes to video memory, by any process: a process that
  // remembers what some cells hold trusts it only while the count is the
  // one its own last write left.
  uint32_t video_writes;

  // BIOS keyboard ring buffer: each word is scan code << 8 | character.
  uint16_t kbd_ring[KBD_RING_SLOTS];
  uint16_t kbd_head;
  uint16_t kbd_tail;
  // BIOS data area words the programs use.
  uint16_t reset_flag;        // 0040h:0072h
  // The scan code of an extended key whose 0 a program has read, still to
  // come for the next read (0x100 | scan; 0 = none). It lives in the machine,
  // not in the process, so that the next program of the run reads it.
  uint16_t kbd_pending;
  uint8_t lpt_status[3];      // last status byte read from each port
  uint8_t pad3[5];
  uint64_t lpt_bytes[3];      // bytes each printer port has received

  // Speaker: frequency in Hz while sounding, 0 when silent.
  uint32_t speaker_hz;
  uint32_t restart_pending;   // 1 once a program has jumped to the reset entry

  // Its sound: every change goes into the ring (the launcher's audio output
  // plays them), tones started are counted (the terminal bell rings once
  // for each it has not rung for), and the WAV output writes its samples.
  uint32_t speaker_sink;        // SpeakerSink of this run
  uint32_t pad6;
  uint64_t speaker_changes;     // changes recorded; slot = number % SPEAKER_RING_SLOTS
  uint64_t speaker_starts;      // times the speaker went from silent to sounding
  uint64_t speaker_bell_starts; // speaker_starts when the bell last rang
  int64_t speaker_bell_ns;      // host time it rang
  SpeakerChange speaker_ring[SPEAKER_RING_SLOTS];
  SpeakerWav speaker_wav;

  // Clock: machine time in ms since power on.
  uint64_t time_ms;
  int64_t real_epoch_ns;      // host monotonic time of power on (real clock)
  uint32_t clock_virtual;     // 1 = virtual clock
  uint32_t headless;          // 1 = no person watching: no frontend

  // DOS: current drive (0 = A) and the current directory of every drive
  // (without the drive, starting with a backslash).
  uint32_t current_drive;
  uint32_t far_blocks_used;
  char cwd[DOS_DRIVES][DOS_CWD_MAX];

  // Fault injector: how many host file operations of each kind ran.
  uint64_t fault_counts[FAULT_KINDS];

  // Key script of a headless run.
  uint32_t script_group_count;
  uint32_t script_next_group;
  uint32_t script_key_count;
  uint32_t script_active;     // 1 = a script drives the keyboard
  ScriptGroup script_groups[SCRIPT_MAX_GROUPS];
  uint16_t script_keys[SCRIPT_MAX_KEYS];

  // Where this run's trace and redirected standard streams go ("" = none).
  char trace_path[STATE_PATH_MAX];
  char stdout_path[STATE_PATH_MAX];
  char stderr_path[STATE_PATH_MAX];
  char machine_dir[STATE_PATH_MAX];
  // Where the graphics pages are kept at each key wait in graphics mode
  // ("" = not kept): PREFIX.waitN.pages, which the launcher turns into PNG.
  char snapshot_prefix[STATE_PATH_MAX];
  uint32_t snapshot_count;
  uint32_t run_end;           // RunEnd: why the last program of the run ended
  // The run's asciicast recording ("" = none; dospc --record) and the
  // machine time its events count from.
  char record_path[STATE_PATH_MAX];
  uint64_t record_start_ms;

  // The resolved settings of this run (machine.ini plus --set), as ini text.
  char settings[STATE_SETTINGS_MAX];

  // Graphics: four 640x200 pages of one byte (colour 0-15) per pixel.
  uint32_t gfx_active_page;
  uint32_t gfx_visual_page;
  uint8_t gfx_pages[GFX_PAGES][GFX_WIDTH * GFX_HEIGHT];
};

}  // namespace pc
