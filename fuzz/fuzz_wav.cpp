// libFuzzer target: the input bytes are a WAV file in memory, loaded as a
// sample the way the loader does (SDL's parser, then the conversion to
// 16-bit mono). Needs no video or audio device.
// Run with -close_fd_mask=1 to keep the log's lines off the terminal.
#include <cstdint>

#include "util/sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ref<sample> s = sample_from_wav_memory(data, size, "fuzz.wav");
  if (s && !s->data.empty()) {
    volatile int16_t last = s->data.back();
    (void)last;
  }
  return 0;
}
