#pragma once
// A block of 16-bit mono PCM with loop points, played by the voices.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/ref.h"
#include "util/tracer.h"

// Frames per second of the audio output; every sample and every song is
// played at it, whatever rate its file declares.
constexpr int audio_rate = 44100;

class sample {
 public:
  TRACED_CLASS(sample);
  double rate = 1.0;  // the voices do not read it
  bool loop = false;
  int32_t loop_start = 0;
  int32_t loop_end = 0;       // frame after the last frame of the loop
  std::vector<int16_t> data;  // mono frames, native byte order

  void set_rate(double a, double b) { rate = b * audio_rate / a; }
};

// Takes the bytes as 16-bit mono values whatever the format record says
// (callers convert first); a trailing odd byte is dropped. Never empty.
ref<sample> create_sample(uint32_t size, const uint8_t* bytes, const SDL_AudioSpec* layout);

// Parses a WAV file from memory and converts it to 16-bit mono at its own
// rate; empty handle with the loader's log lines on failure. `name` is only
// for the log.
ref<sample> sample_from_wav_memory(const void* data, size_t size, const std::string& name);
