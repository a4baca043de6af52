// The host's sound system through SDL2's audio subsystem (PulseAudio,
// PipeWire, ALSA; no window needed): a mono 16-bit stream whose callback
// runs the speaker player.
#include <fcntl.h>
#include <unistd.h>

#include "frontend/sdl/sdl_library.h"

#include <chrono>
#include <thread>

#include "frontend/sound/sound_output.h"
#include "frontend/sound/speaker_player.h"
#include "platform/devices/speaker_sound.h"

namespace pc {
namespace {

// SDL and the libraries below it (ALSA above all) report on stderr while
// they look for a device; that would land on the machine's screen. The
// reason for a failure comes back from SDL_GetError() instead.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(2)) {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }

 private:
  int saved_;
};

// How long closing waits for the last change to be played.
constexpr auto kDrainLimit = std::chrono::milliseconds(500);

class SdlOutput final : public SoundOutput {
 public:
  SdlOutput(MachineState* st, uint32_t amplitude, int buffer) : st_(st), player_(st, amplitude, buffer) {}

  bool open(int buffer, std::string& err) {
    QuietStderr quiet;
    if (pc::sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      err = pc::sdl().SDL_GetError();
      return false;
    }
    initialised_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = SPEAKER_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = Uint16(buffer);
    want.callback = &SdlOutput::callback;
    want.userdata = this;
    // No changes allowed: SDL converts to what the device takes.
    device_ = pc::sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      err = pc::sdl().SDL_GetError();
      return false;
    }
    pc::sdl().SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  ~SdlOutput() override {
    if (device_ != 0) {
      auto end = std::chrono::steady_clock::now() + kDrainLimit;
      while (std::chrono::steady_clock::now() < end) {
        pc::sdl().SDL_LockAudioDevice(device_);
        bool done = player_.played_out();
        pc::sdl().SDL_UnlockAudioDevice(device_);
        if (done) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      QuietStderr quiet;
      pc::sdl().SDL_CloseAudioDevice(device_);
    }
    if (initialised_) pc::sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (st_->speaker_sink == SINK_SDL) st_->speaker_sink = SINK_NONE;
  }

  const char* name() const override { return "sdl"; }

  ToneStart last_tone_start() const override {
    pc::sdl().SDL_LockAudioDevice(device_);
    SpeakerPlayer::Start s = player_.last_start();
    pc::sdl().SDL_UnlockAudioDevice(device_);
    return {s.count, s.change_ns, s.request_ns, s.stream_ns};
  }

 private:
  static void callback(void* self, Uint8* stream, int len) {
    static_cast<SdlOutput*>(self)->player_.render(reinterpret_cast<int16_t*>(stream), size_t(len) / 2,
                                                  host_now_ns());
  }

  MachineState* st_;
  SpeakerPlayer player_;
  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
};

}  // namespace

bool sound_output_has_sdl() { return true; }

std::unique_ptr<SoundOutput> sdl_output_open(MachineState* st, uint32_t amplitude, int buffer, std::string& err) {
  if (!sdl_load(err)) return nullptr;
  auto out = std::make_unique<SdlOutput>(st, amplitude, buffer);
  if (!out->open(buffer, err)) return nullptr;
  st->speaker_sink = SINK_SDL;
  return out;
}

}  // namespace pc
