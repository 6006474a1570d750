// Makes the demo's sounds: the footstep layers of its three surfaces (grass,
// stone and wood) and three bird calls as 16-bit mono WAV files, and its
// song as a stereo Ogg Vorbis file, all synthesised here from seeded noise
// and sine tones.
//   gen_sounds <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gen_file.h"
#include "song_maker.h"
#include "util/rngen.h"
#include "util/wav_fixture.h"

namespace {

constexpr int rate = 22050;
constexpr long song_rate = 44100;

using signal = std::vector<double>;

// A one-pole low-pass over white noise: soft for a small `brightness`.
signal noise(rngen& rng, double seconds, double brightness) {
  signal out(static_cast<size_t>(seconds * rate));
  double y = 0;
  for (double& v : out) {
    y += brightness * ((2 * rng.uniform() - 1) - y);
    v = y;
  }
  return out;
}

// Fades in over `attack` seconds, then falls off exponentially with `decay`.
void envelope(signal& s, double attack, double decay) {
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    s[i] *= std::min(1.0, t / attack) * std::exp(-t / decay);
  }
}

// Scaled so that the loudest sample reaches `peak`.
void normalise(signal& s, double peak) {
  double top = 0;
  for (double v : s) top = std::max(top, std::fabs(v));
  if (top > 0)
    for (double& v : s) v *= peak / top;
}

signal tone(double seconds, const std::function<double(double)>& frequency_at, double harmonics) {
  signal out(static_cast<size_t>(seconds * rate));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    phase += 2 * M_PI * frequency_at(static_cast<double>(i) / rate) / rate;
    out[i] = std::sin(phase) + harmonics * std::sin(2 * phase);
  }
  return out;
}

signal grass(rngen& rng) {
  signal s = noise(rng, 0.22, 0.35);
  // A rustle: two bursts of blades close together.
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    s[i] *= std::exp(-std::pow((t - 0.04) / 0.025, 2)) + 0.7 * std::exp(-std::pow((t - 0.11) / 0.035, 2));
  }
  normalise(s, 0.5);
  return s;
}

signal stone(rngen& rng) {
  signal s = noise(rng, 0.12, 0.9);
  envelope(s, 0.001, 0.018);
  signal knock = tone(
      0.12, [](double) { return 1400.0; }, 0.3);
  envelope(knock, 0.0005, 0.01);
  for (size_t i = 0; i < s.size(); ++i) s[i] += 0.4 * knock[i];
  normalise(s, 0.6);
  return s;
}

signal grit(rngen& rng) {
  signal s = noise(rng, 0.1, 0.6);
  envelope(s, 0.01, 0.03);
  normalise(s, 0.25);
  return s;
}

signal wood(rngen& rng) {
  // A hollow knock: a low resonance that drops a little as it dies, over a click.
  signal s = tone(
      0.3, [](double t) { return 180.0 - 40.0 * t; }, 0.5);
  envelope(s, 0.002, 0.06);
  signal click = noise(rng, 0.3, 0.7);
  envelope(click, 0.0005, 0.006);
  for (size_t i = 0; i < s.size(); ++i) s[i] += 0.5 * click[i];
  normalise(s, 0.6);
  return s;
}

// A chirp: a few quick sweeps from `low` to `high`.
signal bird(double low, double high, int notes, double note_seconds) {
  const double gap = note_seconds * 0.4;
  signal out;
  for (int n = 0; n < notes; ++n) {
    signal note = tone(
        note_seconds, [&](double t) { return low + (high - low) * std::sin(M_PI * t / note_seconds); }, 0.15);
    for (size_t i = 0; i < note.size(); ++i) note[i] *= std::sin(M_PI * static_cast<double>(i) / note.size());
    out.insert(out.end(), note.begin(), note.end());
    out.insert(out.end(), static_cast<size_t>(gap * rate), 0.0);
  }
  normalise(out, 0.5);
  return out;
}

bool write_wav(const std::string& path, const signal& s) {
  std::string data;
  for (double v : s) {
    const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767);
    put_le(data, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(q))), 2);
  }
  return write_generated_file("gen_sounds", path, make_wav(1, 1, rate, 16, data));
}

// The vale's song: a slow pentatonic tune over a drone, 24 seconds, made to
// loop from its end back to its start. The tune moves a little left, the
// drone a little right.
float song_value(long frame, int channel) {
  const double t = static_cast<double>(frame) / song_rate;
  static const int melody[] = {0, 2, 4, 7, 4, 2, 9, 7, 4, 2, 0, 2, 4, 4, 2, 0};
  static const double degrees[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
  const double beat = 1.5;
  const int note = static_cast<int>(t / beat) % 16;
  const double in_note = std::fmod(t, beat);
  const double semitones = degrees[melody[note] % 10];
  const double f = 293.66 * std::pow(2.0, semitones / 12);
  const double tune = std::sin(2 * M_PI * f * t) * std::exp(-in_note * 1.6) * std::min(1.0, in_note * 40);
  const double drone = 0.5 * std::sin(2 * M_PI * 146.83 * t) + 0.25 * std::sin(2 * M_PI * 220.0 * t);
  const double swell = 0.75 + 0.25 * std::sin(2 * M_PI * t / 24);
  const double left = channel == 0 ? 0.6 : 0.4;
  return static_cast<float>(0.3 * (left * tune + (1 - left) * drone * swell));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_sounds <output folder>\n");
    return 1;
  }
  const std::string folder = std::string(argv[1]) + "/";
  rngen rng;
  rng.seed(23);
  bool ok = true;
  ok = write_wav(folder + "data/sound/step/grass.wav", grass(rng)) && ok;
  ok = write_wav(folder + "data/sound/step/stone.wav", stone(rng)) && ok;
  ok = write_wav(folder + "data/sound/step/wood.wav", wood(rng)) && ok;
  ok = write_wav(folder + "data/sound/step/grit.wav", grit(rng)) && ok;
  ok = write_wav(folder + "data/sound/birds/call_1.wav", bird(2600, 3800, 3, 0.08)) && ok;
  ok = write_wav(folder + "data/sound/birds/call_2.wav", bird(3200, 2200, 2, 0.16)) && ok;
  ok = write_wav(folder + "data/sound/birds/call_3.wav", bird(1800, 3000, 5, 0.05)) && ok;

  const std::vector<char> song = make_song(2, song_rate, 24 * song_rate, song_value, 0.1f);
  if (song.empty()) {
    std::fprintf(stderr, "gen_sounds: the encoder refused the song\n");
    return 1;
  }
  ok = write_generated_file("gen_sounds", folder + "music/vale.ogg", std::string(song.begin(), song.end())) && ok;
  return ok ? 0 : 1;
}
