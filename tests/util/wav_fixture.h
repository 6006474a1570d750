#pragma once
// Builds WAV files in memory: a RIFF header, a "fmt " chunk and a "data" chunk.
#include <cstdint>
#include <string>

inline void put_le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// format 1 = integer PCM, 3 = float. `overclaim` bytes more than follow are
// written into the data chunk's length, as a damaged file would.
inline std::string make_wav(int format, int channels, int rate, int bits, const std::string& data,
                            uint32_t overclaim = 0) {
  std::string fmt;
  put_le(fmt, static_cast<uint32_t>(format), 2);
  put_le(fmt, static_cast<uint32_t>(channels), 2);
  put_le(fmt, static_cast<uint32_t>(rate), 4);
  put_le(fmt, static_cast<uint32_t>(rate * channels * bits / 8), 4);
  put_le(fmt, static_cast<uint32_t>(channels * bits / 8), 2);
  put_le(fmt, static_cast<uint32_t>(bits), 2);
  std::string body = "WAVEfmt ";
  put_le(body, static_cast<uint32_t>(fmt.size()), 4);
  body += fmt;
  body += "data";
  put_le(body, static_cast<uint32_t>(data.size()) + overclaim, 4);
  body += data;
  std::string out = "RIFF";
  put_le(out, static_cast<uint32_t>(body.size()), 4);
  return out + body;
}

inline std::string samples16(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) put_le(out, static_cast<uint32_t>(static_cast<uint16_t>(v)), 2);
  return out;
}
