// Choosing the run's sound output: the WAV file, the host's sound system,
// the terminal bell or nothing.
#include "frontend/sound/sound_output.h"

#include <filesystem>

#include "platform/devices/speaker_sound.h"
#include "platform/devices/speaker_wav.h"
#include "platform/devices/square_wave.h"

namespace pc {
namespace {

class WavOutput final : public SoundOutput {
 public:
  explicit WavOutput(MachineState* st) : st_(st) { st_->speaker_sink = SINK_WAV; }
  ~WavOutput() override {
    speaker_wav_finish(st_, st_->time_ms, host_now_ns());
    st_->speaker_sink = SINK_NONE;
  }
  const char* name() const override { return "wav"; }

 private:
  MachineState* st_;
};

// The terminal frontends ring the bell; this only says that they should.
class BellOutput final : public SoundOutput {
 public:
  explicit BellOutput(MachineState* st) : st_(st) {
    st_->speaker_sink = SINK_BELL;
    st_->speaker_bell_starts = st_->speaker_starts;  // tones of earlier runs are not rung for
  }
  ~BellOutput() override { st_->speaker_sink = SINK_NONE; }
  const char* name() const override { return "bell"; }

 private:
  MachineState* st_;
};

}  // namespace

#ifndef DOSPC_HAVE_SDL2
bool sound_output_has_sdl() { return false; }

std::unique_ptr<SoundOutput> sdl_output_open(MachineState*, uint32_t, int, std::string& err) {
  err = "this dospc was built without SDL2";
  return nullptr;
}
#endif

std::unique_ptr<SoundOutput> sound_output_open(MachineState* st, const SettingMap& settings,
                                               const std::string& machine_dir, SoundPlace where, std::string& err) {
  err.clear();
  auto get = [&](const char* key, const char* fallback) {
    auto it = settings.find(key);
    return it == settings.end() ? std::string(fallback) : it->second;
  };
  const std::string output = get("speaker.output", "auto");
  const unsigned volume = unsigned(std::stoul(get("speaker.volume", "20")));
  const uint32_t amplitude = square_amplitude(volume);
  if (output == "none") return nullptr;
  if (output.rfind("wav:", 0) == 0) {
    std::filesystem::path file = output.substr(4);
    if (file.is_relative()) file = std::filesystem::path(machine_dir) / file;
    std::string why;
    if (!speaker_wav_begin(st, file.lexically_normal().string(), volume, why)) {
      err = "speaker.output=" + output + ": " + why;
      return nullptr;
    }
    return std::make_unique<WavOutput>(st);
  }
  if (output == "bell") return std::make_unique<BellOutput>(st);
  if (output == "sdl") {
    std::string why;
    auto out = sdl_output_open(st, amplitude, SOUND_BUFFER_SAMPLES, why);
    if (!out) err = "speaker.output=sdl: " + why;
    return out;
  }
  // auto: the host's sound system for a person, else the bell of their terminal.
  if (!where.person) return nullptr;
  std::string ignored;
  if (auto out = sdl_output_open(st, amplitude, SOUND_BUFFER_SAMPLES, ignored)) return out;
  if (where.terminal) return std::make_unique<BellOutput>(st);
  return nullptr;
}

}  // namespace pc
