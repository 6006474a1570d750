// libFuzzer target: the input bytes are a song in the music archive (a loose
// file read in transparent mode). The player must open it or refuse it
// cleanly, and an opened song must decode through loops and ends without a
// crash, a read outside its bytes, a hang or a leak. For every other input
// the checksums of the audio pages are set first, so that damaged audio
// reaches the decoder instead of stopping at the checksum; pages holding the
// three Vorbis headers keep their checksums (a crafted setup header can make
// vorbisfile itself divide by zero, which no caller can prevent).
// Seeds: fuzz/corpus/music/.
// Run with -close_fd_mask=1 to keep the log's lines off the terminal.
#include <ogg/ogg.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aurex_music.h"
#include "util/fileglob.h"

namespace {
std::string song_path;
fileglob* transparent_glob = nullptr;

void remove_song() { unlink(song_path.c_str()); }

// Walks the pages from the start and sets the checksum of each page that
// holds no Vorbis header (the headers carry the word "vorbis").
void set_page_checksums(std::vector<unsigned char>& bytes) {
  size_t at = 0;
  while (at + 27 <= bytes.size() && bytes[at] == 'O' && bytes[at + 1] == 'g' && bytes[at + 2] == 'g' &&
         bytes[at + 3] == 'S') {
    const size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) return;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    const size_t header = 27 + segments;
    if (at + header + body > bytes.size()) return;
    bool holds_header = false;
    for (size_t i = 0; i + 6 <= body && !holds_header; ++i)
      holds_header = std::memcmp(bytes.data() + at + header + i, "vorbis", 6) == 0;
    if (!holds_header) {
      ogg_page page;
      page.header = bytes.data() + at;
      page.header_len = static_cast<long>(header);
      page.body = bytes.data() + at + header;
      page.body_len = static_cast<long>(body);
      ogg_page_checksum_set(&page);
    }
    at += header + body;
  }
}
}  // namespace

// vorbisfile 1.3.7 keeps the serial-number list it collected when reading the
// headers fails (8 bytes per refused song, inside the library, out of the
// caller's reach).
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz_music_XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) abort();
  close(fd);
  song_path = tmpl;
  atexit(remove_song);
  transparent_glob = new fileglob;
  if (transparent_glob->open(song_path, true) != 0) abort();
  music_glob = transparent_glob;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  if (size % 2 == 0) set_page_checksums(bytes);
  FILE* f = std::fopen(song_path.c_str(), "wb");
  if (!f) abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  std::fclose(f);

  aurex_music player;
  player.init();
  player.volume = 1.0;
  // Loop points from the size: inside the song, past its end, or empty regions.
  const double loop_start = static_cast<double>(size % 7) * 0.004;
  const double loop_end = static_cast<double>(size % 5) * 0.01;
  if (player.open({song_path, loop_start, loop_end}) != 0) return 0;
  std::vector<int16_t> buffer(2 * 1024);
  for (int i = 0; i < 24; ++i) {
    const int frames = i % 3 == 0 ? 1024 : 333;
    const int n = player.mix(buffer.data(), frames);
    if (n < 0 || n > frames) abort();
  }
  player.close();
  return 0;
}
