#include "util/sample.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "util/log.h"

ref<sample> create_sample(uint32_t size, const uint8_t* bytes, const SDL_AudioSpec* /*layout*/) {
  ref<sample> result(new sample);
  result->data.resize(size / 2);
  if (size >= 2) std::memcpy(result->data.data(), bytes, (size / 2) * 2);
  return result;
}

namespace {

// Converts SDL's decoded WAV buffer to 16-bit mono in place of being read as
// noise; 0 when it already is. On success `out` holds the converted bytes.
int convert_to_mono16(const SDL_AudioSpec& layout, const uint8_t* buf, uint32_t len, std::vector<uint8_t>& out,
                      bool& converted) {
  SDL_AudioCVT cvt;
  const int built = SDL_BuildAudioCVT(&cvt, layout.format, layout.channels, layout.freq, AUDIO_S16SYS, 1, layout.freq);
  converted = false;
  if (built < 0) return -1;
  if (built == 0) return 0;
  converted = true;
  out.clear();
  if (len == 0) return 0;  // SDL refuses to convert an empty buffer
  if (cvt.len_mult <= 0) return -1;
  const size_t needed = static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult);
  if (needed > static_cast<size_t>(std::numeric_limits<int>::max())) return -1;
  out.resize(needed);
  std::memcpy(out.data(), buf, len);
  cvt.buf = out.data();
  cvt.len = static_cast<int>(len);
  if (SDL_ConvertAudio(&cvt) != 0) return -1;
  out.resize(static_cast<size_t>(cvt.len_cvt));
  return 0;
}

uint32_t read_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// SDL allocates a chunk's declared length before it reads it, so a few bytes
// claiming gigabytes cost gigabytes. Declared lengths beyond the end of the
// file are cut to what is there; SDL reads a short chunk the same way.
// Returns true when `fixed` holds such a corrected copy.
bool clamp_chunk_lengths(const uint8_t* data, size_t size, std::vector<uint8_t>& fixed) {
  // SDL also takes a file that starts at "WAVE", without the RIFF header.
  size_t first = 0;
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
    first = 12;
  else if (size >= 4 && std::memcmp(data, "WAVE", 4) == 0)
    first = 4;
  else
    return false;
  bool changed = false;
  for (size_t at = first; size >= at + 8;) {
    const size_t room = size - at - 8;
    size_t length = read_le32(data + at + 4);
    if (length > room) {
      if (!changed) fixed.assign(data, data + size);
      changed = true;
      length = room;
      for (int i = 0; i < 4; ++i) fixed[at + 4 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    at += 8 + length + (length & 1);
    if (at > size) break;
  }
  return changed;
}

}  // namespace

ref<sample> sample_from_wav_memory(const void* data, size_t size, const std::string& name) {
  std::vector<uint8_t> clamped;
  if (clamp_chunk_lengths(static_cast<const uint8_t*>(data), size, clamped)) data = clamped.data();
  SDL_AudioSpec layout;
  Uint8* wav = nullptr;
  Uint32 wav_len = 0;
  SDL_RWops* rw = size <= static_cast<size_t>(std::numeric_limits<int>::max())
                      ? SDL_RWFromConstMem(data, static_cast<int>(size))
                      : nullptr;
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &layout, &wav, &wav_len)) {
    log_line('*', "load sample fatal: SDL_LoadWAV_RW failed loading ``", name, "''");
    log_bare_line(std::string("--- ") + SDL_GetError());
    return ref<sample>();
  }
  std::vector<uint8_t> mono;
  bool converted = false;
  ref<sample> result;
  if (convert_to_mono16(layout, wav, wav_len, mono, converted) == 0) {
    if (converted) {
      SDL_AudioSpec mono_layout = layout;
      mono_layout.format = AUDIO_S16SYS;
      mono_layout.channels = 1;
      result = create_sample(static_cast<uint32_t>(mono.size()), mono.data(), &mono_layout);
    } else {
      result = create_sample(wav_len, wav, &layout);
    }
  }
  SDL_FreeWAV(wav);
  if (!result) log_line('*', "load sample fatal: couldn't create sample from ``", name, "''");
  return result;
}
