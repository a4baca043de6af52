// Reading what a sound output wrote (the machine's WAV file, the raw file
// of SDL's disk audio driver) and finding the speaker's tones in it, to
// hold them against the trace's tone and silence events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dospc_run.h"

namespace testpc {

constexpr int kSoundRate = 48000;

// The samples of a mono 16-bit PCM WAV file at 48 kHz; false with `err`
// when the header says otherwise or the sizes disagree with the file.
bool read_wav(const std::string& path, std::vector<int16_t>& samples, std::string& err);
// Signed 16-bit samples in host order, as SDL's disk driver writes them.
std::vector<int16_t> read_raw_s16(const std::string& path);

// A tone as the trace says it: from its tone event to the silence or the
// next tone of another pitch (machine ms).
struct SaidTone {
  long long start_ms, end_ms;
  unsigned hz;
};
std::vector<SaidTone> said_tones(const Run& run);

// A tone as the samples carry it: a run of samples that are not zero,
// split where the square wave's half period changes (a new pitch without
// silence between; such a boundary is found to within a half period of
// the pitch before it).
struct HeardTone {
  long long start, length;  // samples
  double hz;
};
std::vector<HeardTone> heard_tones(const std::vector<int16_t>& s);

// The sign changes of the wave in s[start, start + length).
int sign_changes(const std::vector<int16_t>& s, long long start, long long length);
// The lengths of the wave's half periods there, in order; the first
// counts from `start`, the last ends at the window's end.
std::vector<long long> half_periods(const std::vector<int16_t>& s, long long start, long long length);
// The frequency of a tone in s[start, start + length): the mean whole half
// period (the runs cut off by the window's ends do not count); 0 when it
// holds no whole one.
double frequency_in(const std::vector<int16_t>& s, long long start, long long length);

}  // namespace testpc
