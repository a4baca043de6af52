// The speaker's real-time audio path: the launcher's SDL2 output with its
// player, on SDL's disk driver (or the driver SDL_AUDIODRIVER names).
//   1. Latency from the machine turning the speaker on to its first sample:
//      when the device's request that carries it runs (the sample leaves
//      for the library right after) and when it plays on the stream's
//      clock. Goal: under 20 ms.
//   2. CPU of the audio path while a tone sounds, in per cent of one core
//      (the process does nothing else). Goal: under 1 %. For comparison,
//      the rendering alone: a second of square wave against a memset of it.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/bench_machine.h"
#include "frontend/sound/sound_output.h"
#include "platform/devices/speaker_sound.h"
#include "platform/devices/square_wave.h"

namespace {

double cpu_s() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double ms(int64_t ns) { return double(ns) / 1e6; }

}  // namespace

int main() {
  std::string dir;
  if (!bench::fresh_machine("bench_sound", dir, true)) return 1;
  const std::string raw = dir + "/bench.raw";
  setenv("SDL_AUDIODRIVER", std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  pc::MachineState* st = pc::proc().st;
  std::string err;
  auto out = pc::sdl_output_open(st, pc::square_amplitude(20), pc::SOUND_BUFFER_SAMPLES, err);
  if (!out) {
    std::printf("bench_sound: no SDL2 output (%s): nothing measured\n", err.c_str());
    return 0;
  }
  std::printf("audio driver %s, %d samples a request at %d Hz (%.1f ms)\n", std::getenv("SDL_AUDIODRIVER"),
              pc::SOUND_BUFFER_SAMPLES, pc::SPEAKER_RATE, pc::SOUND_BUFFER_SAMPLES * 1000.0 / pc::SPEAKER_RATE);

  // 1. Latency: 40 tones of 30 ms at uneven times.
  std::vector<double> request, stream;
  sleep_ms(50);
  for (int k = 0; k < 40; ++k) {
    pc::speaker_set(st, 440, st->time_ms, pc::host_now_ns());
    sleep_ms(30);
    pc::speaker_set(st, 0, st->time_ms, pc::host_now_ns());
    sleep_ms(17 + (k * 7) % 23);
    auto s = out->last_tone_start();
    if (s.count != uint64_t(k + 1)) {
      std::printf("tone %d: not heard\n", k);
      continue;
    }
    request.push_back(ms(s.request_ns - s.change_ns));
    stream.push_back(ms(s.stream_ns - s.change_ns));
  }
  auto report = [](const char* what, std::vector<double> v) {
    if (v.empty()) return false;
    std::sort(v.begin(), v.end());
    double worst = v.back(), median = v[v.size() / 2];
    std::printf("latency, %-36s median %5.2f ms, worst %5.2f ms (goal < 20 ms): %s\n", what, median, worst,
                worst < 20 ? "met" : "NOT MET");
    return worst < 20;
  };
  report("change to its request:", request);
  report("change to its sample on the stream:", stream);

  // 2. CPU while a tone sounds for two seconds.
  pc::speaker_set(st, 440, st->time_ms, pc::host_now_ns());
  double c0 = cpu_s(), w0 = bench::now_s();
  sleep_ms(2000);
  double cpu = cpu_s() - c0, wall = bench::now_s() - w0;
  pc::speaker_set(st, 0, st->time_ms, pc::host_now_ns());
  double percent = 100 * cpu / wall;
  std::printf("CPU while a tone sounds: %.3f %% of one core (goal < 1 %%): %s\n", percent,
              percent < 1 ? "met" : "NOT MET");
  out.reset();

  // The rendering alone, against writing the same buffer of zeros.
  std::vector<int16_t> buf(pc::SPEAKER_RATE);
  pc::SquareWave w{};
  w.amplitude = pc::square_amplitude(20);
  pc::square_set(w, 440);
  double t0 = bench::now_s();
  for (int i = 0; i < 200; ++i) pc::square_render(w, buf.data(), buf.size());
  double square = (bench::now_s() - t0) / 200;
  t0 = bench::now_s();
  for (int i = 0; i < 200; ++i) {
    std::memset(buf.data(), i, buf.size() * 2);
    asm volatile("" ::"r"(buf.data()) : "memory");
  }
  double zeros = (bench::now_s() - t0) / 200;
  std::printf("rendering one second of sound: %.1f us (%.4f %% of one core), memset of it %.1f us: ratio %.1f\n",
              square * 1e6, square * 100, zeros * 1e6, square / zeros);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
