// The machine's sound for one run, where speaker.output sends it. The
// process that outlives the programs of a run opens it (the launcher; a
// window frontend may too) and closes it at the run's end; the programs
// only record the speaker's changes in the machine state.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/machine.h"

namespace pc {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;  // closing: the last change is played, then the output stops
  virtual const char* name() const = 0;  // "sdl", "wav", "bell"

  // For the benchmarks, a real-time output's last tone that started after
  // silence: the host times of its change, of the device's request that
  // rendered its first sample, and of that sample on the stream's clock.
  struct ToneStart {
    uint64_t count = 0;  // tones started so far
    int64_t change_ns = 0, request_ns = 0, stream_ns = 0;
  };
  virtual ToneStart last_tone_start() const { return {}; }
};

// Who hears the machine.
struct SoundPlace {
  bool person = false;    // someone watches in real time (not headless)
  bool terminal = false;  // in a terminal, whose bell can stand in for the speaker
};

// Opens speaker.output of `settings` for the run on `st` (prepared by
// machine_begin_run). nullptr when nothing is to sound; nullptr with `err`
// when the output asked for (sdl, wav:FILE) cannot be opened. A relative
// wav: file is in `machine_dir`.
std::unique_ptr<SoundOutput> sound_output_open(MachineState* st, const SettingMap& settings,
                                               const std::string& machine_dir, SoundPlace where, std::string& err);

// Whether this build can reach the host's sound system (SDL2).
bool sound_output_has_sdl();

// The SDL2 output (sdl_output.cpp, built when SDL2 is there): samples of
// `buffer` frames at SPEAKER_RATE; nullptr with `err` when no device opens.
std::unique_ptr<SoundOutput> sdl_output_open(MachineState* st, uint32_t amplitude, int buffer, std::string& err);
constexpr int SOUND_BUFFER_SAMPLES = 288;  // 6 ms a request

}  // namespace pc
