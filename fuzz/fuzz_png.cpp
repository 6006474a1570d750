// libFuzzer target: the input bytes are a PNG file in memory. The decoder
// must refuse or decode it cleanly, without reading past the input, leaking
// or crashing, on both the raw and the surface path. Each input is tried as
// it is and once more with its chunk checksums made right, so mutations get
// past the checksum test into the image data. libpng itself is not
// instrumented, so a third try builds a well-formed file around the input:
// its first bytes choose the header and a cut, the rest is the image data.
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
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (24 - 8 * i)));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  const uLong crc = crc32(crc32(0, nullptr, 0), &out[start], n + 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
}

void decode_built(const uint8_t* data, size_t size, const uint8_t* signature) {
  if (size < 6) return;
  static const uint8_t types[] = {0, 2, 3, 4, 6};
  static const uint8_t depths[] = {1, 2, 4, 8, 8, 8, 16};
  const uint32_t width = 1 + data[0] % 64, height = 1 + data[1] % 64;
  std::vector<uint8_t> header = {0,
                                 0,
                                 0,
                                 static_cast<uint8_t>(width),
                                 0,
                                 0,
                                 0,
                                 static_cast<uint8_t>(height),
                                 depths[data[2] % 7],
                                 types[data[3] % 5],
                                 0,
                                 0,
                                 static_cast<uint8_t>(data[4] & 1)};
  std::vector<uint8_t> raw(data + 6, data + size);
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return;
  packed.resize(packed_size);

  std::vector<uint8_t> file(signature, signature + 8);
  put_chunk(file, "IHDR", header);
  if (header[9] == 3) put_chunk(file, "PLTE", std::vector<uint8_t>(48, 0x7F));
  put_chunk(file, "IDAT", packed);
  put_chunk(file, "IEND", {});
  // data[5] cuts the file short in one try out of four.
  if (data[5] < 64) file.resize(file.size() * data[5] / 64);
  decode(file.data(), file.size());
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
  decode_built(data, size, signature);
  return 0;
}
