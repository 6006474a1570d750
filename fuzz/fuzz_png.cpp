// libFuzzer target: the input bytes are a PNG file in memory. The decoder
// must refuse or decode it cleanly, without reading past the input, leaking
// or crashing, on both the raw and the surface path. Each input is tried as
// it is and once more with its chunk checksums made right, so mutations get
// past the checksum test into the image data.
// Run with -close_fd_mask=1 to keep the log's lines off the terminal.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/image.h"
#include "util/png_codec.h"

namespace {

void decode(const uint8_t* data, size_t size) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  if (load_png_from_memory_raw_rgba32(data, size, &pixels, &width, &height) != 0) return;
  // Touch the last byte: the block must be as large as it claims.
  volatile unsigned char last = pixels[static_cast<size_t>(width) * height * 4 - 1];
  (void)last;
  std::free(pixels);
  SDL_Surface* surface = load_png_from_memory_sdl_surface(data, size);
  if (surface) {
    ref<image> img = image_from_sdl_surface(surface);
    SDL_FreeSurface(surface);
  }
}

uint32_t big_endian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decode(data, size);

  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> fixed(signature, signature + 8);
  fixed.insert(fixed.end(), data, data + size);
  for (size_t at = 8; at + 12 <= fixed.size();) {
    const uint32_t length = big_endian(&fixed[at]);
    if (length > fixed.size() - at - 12) break;
    const uLong crc = crc32(crc32(0, nullptr, 0), &fixed[at + 4], length + 4);
    for (int i = 0; i < 4; ++i) fixed[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  decode(fixed.data(), fixed.size());
  return 0;
}
