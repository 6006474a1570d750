#include "util/sample.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "util/log.h"

ref<sample> create_sample(uint32_t size, const uint8_t* bytes, const SDL_AudioSpec* /*spec*/) {
  ref<sample> result(new sample);
  result->data.resize(size / 2);
  if (size >= 2) std::memcpy(result->data.data(), bytes, (size / 2) * 2);
  return result;
}

namespace {

// Converts SDL's decoded WAV buffer to 16-bit mono in place of being read as
// noise; 0 when it already is. On success `out` holds the converted bytes.
int convert_to_mono16(const SDL_AudioSpec& spec, const uint8_t* buf, uint32_t len, std::vector<uint8_t>& out,
                      bool& converted) {
  SDL_AudioCVT cvt;
  const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, spec.freq);
  converted = false;
  if (built < 0) return -1;
  if (built == 0) return 0;
  if (cvt.len_mult <= 0) return -1;
  const size_t needed = static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult);
  if (needed > static_cast<size_t>(std::numeric_limits<int>::max())) return -1;
  out.resize(needed);
  std::memcpy(out.data(), buf, len);
  cvt.buf = out.data();
  cvt.len = static_cast<int>(len);
  if (SDL_ConvertAudio(&cvt) != 0) return -1;
  out.resize(static_cast<size_t>(cvt.len_cvt));
  converted = true;
  return 0;
}

}  // namespace

ref<sample> sample_from_wav_memory(const void* data, size_t size, const std::string& name) {
  SDL_AudioSpec spec;
  Uint8* wav = nullptr;
  Uint32 wav_len = 0;
  SDL_RWops* rw = size <= static_cast<size_t>(std::numeric_limits<int>::max())
                      ? SDL_RWFromConstMem(data, static_cast<int>(size))
                      : nullptr;
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &wav, &wav_len)) {
    log_line('*', "load sample fatal: SDL_LoadWAV_RW failed loading ``", name, "''");
    log_bare_line(std::string("--- ") + SDL_GetError());
    return ref<sample>();
  }
  std::vector<uint8_t> mono;
  bool converted = false;
  ref<sample> result;
  if (convert_to_mono16(spec, wav, wav_len, mono, converted) == 0) {
    if (converted) {
      SDL_AudioSpec mono_spec = spec;
      mono_spec.format = AUDIO_S16SYS;
      mono_spec.channels = 1;
      result = create_sample(static_cast<uint32_t>(mono.size()), mono.data(), &mono_spec);
    } else {
      result = create_sample(wav_len, wav, &spec);
    }
  }
  SDL_FreeWAV(wav);
  if (!result) log_line('*', "load sample fatal: couldn't create sample from ``", name, "''");
  return result;
}
