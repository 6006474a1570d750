// libFuzzer target: the input bytes are a WAV file in memory, loaded as a
// sample the way the loader does (SDL's parser, then the conversion to
// 16-bit mono). Needs no video or audio device. SDL is not instrumented, so
// a second try wraps the input in a well-formed header whose format,
// channel count and rate its first bytes choose, reaching the conversion.
// Run with -close_fd_mask=1 to keep the log's lines off the terminal.
#include <cstdint>
#include <string>

#include "util/sample.h"
#include "util/wav_fixture.h"

namespace {

void load(const void* data, size_t size) {
  ref<sample> s = sample_from_wav_memory(data, size, "fuzz.wav");
  if (s && !s->data.empty()) {
    volatile int16_t last = s->data.back();
    (void)last;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  load(data, size);
  if (size < 4) return 0;

  // Integer PCM of 8, 16, 24 or 32 bits, or 32-bit float.
  static const int formats[][2] = {{1, 8}, {1, 16}, {1, 24}, {1, 32}, {3, 32}};
  const int format = formats[data[0] % 5][0], bits = formats[data[0] % 5][1];
  const int channels = 1 + data[1] % 8;
  static const int rates[] = {8000, 11025, 22050, 44100, 48000, 96000};
  const int rate = rates[data[2] % 6];
  const std::string samples(reinterpret_cast<const char*>(data + 4), size - 4);

  // data[3] below 32 claims more data than follows.
  const std::string wav = make_wav(format, channels, rate, bits, samples, data[3] < 32 ? data[3] : 0);
  load(wav.data(), wav.size());
  return 0;
}
