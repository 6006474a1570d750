/*
 * Checks how samples come to hold signed 16-bit mono values, either straight from raw bytes or
 * decoded from WAV data in memory. The WAV tests go through load, which runs the decoder under a
 * log capture and turns a null result into the single value -12345, so a failed load cannot be
 * mistaken for an empty sample. Most of their input is built by make_wav; the last test takes
 * recordings found on the machine and compares them with what SDL decodes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "log_capture.h"
#include "util/filesys.h"
#include "util/sample.h"
#include "wav_fixture.h"

namespace {

TEST(Sample, HoldsHalfItsBytesAsValues) {
  // Pairs are little-endian: 34 12 is 0x1234, FF FF is -1 and 00 80 is -32768. The seventh byte
  // has no partner, so size 7 gives the same values as size 6, and size 1 gives none.
  const uint8_t bytes[7] = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0x55};
  struct {
    uint32_t size;
    std::vector<int16_t> values;
  } cases[] = {{6, {0x1234, -1, -32768}}, {7, {0x1234, -1, -32768}}, {1, {}}, {0, {}}};
  for (const auto& c : cases) {
    ref<sample> s = create_sample(c.size, bytes, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->data, c.values) << c.size;
    EXPECT_EQ(s->rate, 1.0);
    EXPECT_FALSE(s->loop);
    EXPECT_EQ(s->loop_start, 0);
    EXPECT_EQ(s->loop_end, 0);
  }
}

TEST(Sample, SetRate) {
  sample s;
  // Both results fit 44100 times the second argument over the first: 44100 * 22050 / 11025 =
  // 88200.
  s.set_rate(22050, 22050);
  EXPECT_DOUBLE_EQ(s.rate, 44100);
  s.set_rate(11025, 22050);
  EXPECT_DOUBLE_EQ(s.rate, 88200);
}

std::vector<int16_t> load(const std::string& wav, std::string* log = nullptr) {
  log_capture captured;
  ref<sample> s = sample_from_wav_memory(wav.data(), wav.size(), "data/sound/t.wav");
  const std::string out = captured.text();
  if (log) *log = out;
  return s ? s->data : std::vector<int16_t>{-12345};
}

TEST(Sample, WavFilesBecomeSixteenBitMonoAtTheirOwnRate) {
  // 16-bit mono is taken as it is.
  EXPECT_EQ(load(make_wav(1, 1, 22050, 16, samples16({1, -2, 30000}))), (std::vector<int16_t>{1, -2, 30000}));
  // Stereo is mixed down to one channel per frame.
  const std::vector<int16_t> mixed = load(make_wav(1, 2, 22050, 16, samples16({1000, 3000, -400, -400})));
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_NEAR(mixed[0], 2000, 1);
  EXPECT_NEAR(mixed[1], -400, 1);
  // Unsigned 8-bit: 128 is silence.
  const std::vector<int16_t> widened = load(make_wav(1, 1, 8000, 8, std::string("\x80\xFF\x00", 3)));
  // The string needs its explicit length because its last byte is zero. 0xFF lies 127 steps above
  // silence, about 127 * 256 = 32512, and 0 lies 128 steps below, -32768.
  ASSERT_EQ(widened.size(), 3u);
  EXPECT_EQ(widened[0], 0);
  EXPECT_GT(widened[1], 32000);
  EXPECT_EQ(widened[2], -32768);
  // Empty data that still needs converting.
  EXPECT_EQ(load(make_wav(1, 1, 8000, 8, "")), std::vector<int16_t>{});
  // Float.
  const float f[2] = {0.5f, -1.0f};
  const std::vector<int16_t> from_float =
      load(make_wav(3, 1, 44100, 32, std::string(reinterpret_cast<const char*>(f), sizeof f)));
  ASSERT_EQ(from_float.size(), 2u);
  EXPECT_NEAR(from_float[0], 16384, 2);
  EXPECT_LE(from_float[1], -32767);
}

TEST(Sample, BrokenWavFilesFail) {
  const std::string good = make_wav(1, 1, 22050, 16, samples16({1, 2, 3, 4}));
  // Empty input, a cut right after the fmt chunk's id and length, a RIFF header without chunks,
  // and a whole file that claims zero channels.
  for (const std::string& wav : {std::string(), good.substr(0, 20), std::string("RIFF\x04\0\0\0WAVE", 12),
                                 make_wav(1, 0, 22050, 16, samples16({1}))}) {
    std::string log;
    EXPECT_EQ(load(wav, &log), std::vector<int16_t>{-12345});
    const std::string first = "* load sample fatal: SDL_LoadWAV_RW failed loading ``data/sound/t.wav''\n--- ";
    EXPECT_EQ(log.substr(0, first.size()), first);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
  }
}

TEST(Sample, ChunksLongerThanTheFileAreReadShort) {
  // A data chunk claiming 4 GB holds four values: they load, without a 4 GB block first.
  std::string wav = make_wav(1, 1, 22050, 16, samples16({1, 2, 3, 4}));
  const std::string huge("\x04\x00\x80\xff", 4);
  std::string claimed = wav;
  // In the 44-byte header the data chunk's length sits at offset 40, after 12 bytes of RIFF
  // header, 24 of fmt chunk and the 4-byte id.
  claimed.replace(40, 4, huge);
  EXPECT_EQ(load(claimed), (std::vector<int16_t>{1, 2, 3, 4}));
  // The same without the RIFF header, which SDL also reads.
  EXPECT_EQ(load(claimed.substr(8)), (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(Sample, RealRecordingsLoadAsTheyAre) {
  const std::string folder = "/usr/share/sounds/alsa/";
  std::vector<std::string> files;
  list_dir_files(folder, files, true);
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const std::string& f) { return f.size() < 4 || f.substr(f.size() - 4) != ".wav"; }),
              files.end());
  if (files.empty()) GTEST_SKIP() << "no WAV files in " << folder;
  for (const std::string& path : files) {
    const std::string bytes = read_file_into_string(path);
    SDL_AudioSpec layout;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &layout, &buf, &len),
              nullptr)
        << path;
    // Taken as 16-bit values whatever the format is, so the contents mean something only when
    // mono16 holds.
    std::vector<int16_t> expected(len / 2);
    std::memcpy(expected.data(), buf, expected.size() * 2);
    const bool mono16 = layout.format == AUDIO_S16SYS && layout.channels == 1;
    SDL_FreeWAV(buf);
    const std::vector<int16_t> got = load(bytes);
    EXPECT_GT(got.size(), 1000u) << path;
    if (mono16) {
      EXPECT_EQ(got, expected) << path;
    } else {
      // Without resampling one value remains per frame: 4000 bytes of 16-bit stereo are 4000 / 2 /
      // 2 = 1000 values.
      EXPECT_EQ(got.size(), len / (SDL_AUDIO_BITSIZE(layout.format) / 8) / layout.channels) << path;
    }
  }
}

}  // namespace
