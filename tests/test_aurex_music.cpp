// The music player headless: songs made with libvorbisenc in a temporary
// folder, decoded through fill_buffer and compared with a plain decode;
// loop points, the song stack, fades, refusals, and real Ogg files.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>

#include "audio_fixture.h"
#include "aurex_music.h"
#include "song_maker.h"
#include "util/fileglob.h"

namespace {

// The size used to cut long playbacks into calls of mix, so that songs and loops span many calls
// as they do on a device.
constexpr int buffer_frames = 1024;

// Every frame of a song file, decoded in one go.
std::vector<int16_t> decode_all(const std::string& path) {
  // An empty result means the file could not be opened; callers catch it by checking the size.
  std::vector<int16_t> out;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return out;
  char block[4096];
  int section = 0;
  // The arguments ask for little-endian, two-byte, signed samples. ov_read returns a count of
  // bytes, hence n / 2 samples; both 0 at the end and a negative error stop the loop.
  for (long n; (n = ov_read(&vf, block, sizeof block, 0, 2, 1, &section)) > 0;) {
    const int16_t* v = reinterpret_cast<const int16_t*>(block);
    out.insert(out.end(), v, v + n / 2);
  }
  ov_clear(&vf);
  return out;
}

// Gives each test a temporary folder, a song archive opened on it and an initialised player at
// volume 1. The player finds songs through the global music_glob, so a test only has to write a
// file and push its name.
class AurexMusic : public temp_folder_test {
 protected:
  void SetUp() override {
    temp_folder_test::SetUp();
    // Opened with true, the archive also serves loose files from the folder, which is why most
    // tests can play a song without packing it.
    logged([&] { glob_.open("music.glob", true); });
    music_glob = &glob_;
    player_.init();
    player_.volume = 1.0;
  }
  void TearDown() override {
    // The global points into this fixture, or at a test's own local archive, so it is cleared
    // before either can be reached through it again.
    music_glob = nullptr;
    temp_folder_test::TearDown();
  }
  // Makes an Ogg file in memory from a chord that depends on frame, channel and rate, so
  // neighbouring frames and the two sides can be told apart when a decode is compared.
  static std::vector<char> song(long frames, int channels = 2, long rate = 44100) {
    return make_song(channels, rate, frames, [rate](long f, int c) { return chord_value(f, c, rate); });
  }
  void write(const std::string& name, const std::vector<char>& bytes) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be opened right after.
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Mixes `frames` frames in device-sized buffers; what mix did not write stays zero.
  std::vector<int16_t> play(long frames) {
    std::vector<int16_t> out(static_cast<size_t>(2 * frames), 0);
    for (long done = 0; done < frames; done += buffer_frames) {
      // The last buffer may be shorter, so exactly the requested number of frames is asked for.
      const int n = static_cast<int>(std::min<long>(buffer_frames, frames - done));
      player_.mix(out.data() + 2 * done, n);
    }
    return out;
  }
  // Pushing alone opens nothing; the update does. One second is more than the 1/8 s fade-in, so
  // the song is at full level on return, and the lines logged while opening are handed back.
  std::vector<std::string> start(const std::string& name, double loop_start, double loop_end) {
    player_.push_song(name, loop_start, loop_end);
    return logged([&] { player_.update(1.0); });
  }

  fileglob glob_;
  aurex_music player_;
};

TEST_F(AurexMusic, LoopsAtTheExactFrame) {
  // Packed in a real archive, as the game ships its music.
  write("song.ogg", song(3 * 44100));
  const std::vector<int16_t> whole = decode_all("song.ogg");
  // The decode must hold exactly the 132300 frames that were encoded, as the loop check below
  // indexes it by frame.
  ASSERT_EQ(whole.size(), size_t(2 * 3 * 44100));
  logged([&] {
    glob_.close();
    ASSERT_EQ(fileglob::create("packed.glob", {"song.ogg"}), 0);
    ASSERT_EQ(glob_.open("packed.glob", false), 0);
  });
  // With the loose file gone, the song can only come from the archive.
  std::remove("song.ogg");

  struct row {
    double loop_start, loop_end;
    long first, last;  // frames of the loop region
    bool clamps;
  };
  // Loop points are seconds times 44100: 1.0 and 2.5 give frames 44100 and 110250. An end of 0
  // means the end of the song, frame 132300, and an end of 20 s is cut back to it with a warning.
  const row rows[] = {
      {1.0, 2.5, 44100, 110250, false}, {2.0, 0.0, 88200, 132300, false}, {0.5, 20.0, 22050, 132300, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.loop_start);
    aurex_music player;
    player.init();
    player.volume = 1.0;
    player.push_song("song.ogg", r.loop_start, r.loop_end);
    // Finishes the fade-in before any mixing, so the output has gain 1 and can be compared sample
    // for sample.
    std::vector<std::string> lines = logged([&] { player.update(1.0); });
    ASSERT_TRUE(player.open_flag);
    EXPECT_EQ(has_line(lines, "! aurex music open warning: loop end is past end of song, clamping"), r.clamps);
    EXPECT_EQ(player.loop_end, r.last);
    EXPECT_EQ(player.total_frames, 3 * 44100);

    // Long enough for the first pass, two full rounds of the loop and a part of a third. The first
    // row needs 110250 + 2 * 66150 + 5000 = 247550 frames.
    const long frames = r.last + 2 * (r.last - r.first) + 5000;
    std::vector<int16_t> heard(static_cast<size_t>(2 * frames));
    lines = logged([&] {
      for (long done = 0; done < frames; done += buffer_frames) {
        const int n = static_cast<int>(std::min<long>(buffer_frames, frames - done));
        // A buffer that crosses the loop end must still be filled completely.
        ASSERT_EQ(player.mix(heard.data() + 2 * done, n), n);
      }
    });
    EXPECT_TRUE(lines.empty());
    // Mismatches are counted and the first one remembered, so a slip of one frame gives a single
    // message and not thousands.
    long mismatches = 0, at = 0;
    for (long f = 0; f < frames; ++f) {
      // The end frame is exclusive: in the first row f = 110249 is the last frame before the jump,
      // f = 110250 wants frame 44100, and f = 176400 wants 44100 again.
      const long want = f < r.last ? f : r.first + (f - r.last) % (r.last - r.first);
      for (int c = 0; c < 2; ++c)
        if (heard[size_t(2 * f + c)] != whole[size_t(2 * want + c)] && mismatches++ == 0) at = f;
    }
    EXPECT_EQ(mismatches, 0) << "first at frame " << at;
  }
}

// With both loop points at 0 the loop is the whole song, so loop_end becomes its 4410 frames.
// State 1 is the state after a finished fade-in.
TEST_F(AurexMusic, OpenReportsWhatItOpened) {
  write("song.ogg", song(4410));
  std::vector<std::string> lines = start("song.ogg", 0, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"- aurex_music open: opened music", "- --- ogg file name song.ogg",
                                             "- --- sample rate 44100", "- --- audio channels 2"}));
  EXPECT_EQ(player_.state, 1);
  EXPECT_EQ(player_.loop_start, 0);
  EXPECT_EQ(player_.loop_end, 4410);
}

TEST_F(AurexMusic, RefusalsLeaveNothingOpen) {
  write("mono.ogg", song(4410, 1));
  write("junk.ogg", std::vector<char>(5000, 'x'));
  write("empty.ogg", {});
  struct row {
    const char* name;
    std::vector<std::string> lines;
  };
  // Each row lists all lines that one attempt may log. An empty file gets the same decoder error
  // as a file of junk.
  const row rows[] = {
      {"mono.ogg", {"* aurex music open fatal: ogg has 1 != 2 channels; opening mono.ogg"}},
      {"junk.ogg",
       {"! aurex music open fatal: ogg error -132 on ov_open; opening junk.ogg",
        "! --- Bitstream is not vorbis data (OV_ENOTVORBIS)"}},
      {"empty.ogg",
       {"! aurex music open fatal: ogg error -132 on ov_open; opening empty.ogg",
        "! --- Bitstream is not vorbis data (OV_ENOTVORBIS)"}},
      {"absent.ogg", {"* aurex music open fatal: song ``absent.ogg'' does not exist in fileglob"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    aurex_music player;
    player.init();
    player.push_song(r.name, 0, 0);
    // Tried again every frame while it stays on top; the decoder is given back each time.
    for (int frame = 0; frame < 3; ++frame) {
      std::vector<std::string> lines = logged([&] { player.update(0.01); });
      EXPECT_EQ(lines, r.lines);
      EXPECT_FALSE(player.open_flag);
      // The state is 0, as in a fade-in, because the player keeps trying to start the song on top.
      EXPECT_EQ(player.state, 0);
    }
    // With nothing open, mix returns 0 and does not touch the buffer.
    stereo_buffer b(64, 99);
    EXPECT_EQ(player.mix(b.data(), 64), 0);
    EXPECT_EQ(b.left(0), 99);
  }

  // These two refusals concern the archive and not the song, so open is called directly to see its
  // return value as well as its line.
  aurex_music player;
  player.init();
  const aurex_music::song_entry entry{"mono.ogg", 0, 0};
  music_glob = nullptr;
  EXPECT_EQ(logged([&] { EXPECT_EQ(player.open(entry), -1); }),
            std::vector<std::string>{"* aurex music open fatal: no fileglob"});
  fileglob closed;
  // An archive object that was never opened is refused separately from a null pointer. TearDown
  // clears the global afterwards.
  music_glob = &closed;
  EXPECT_EQ(logged([&] { EXPECT_EQ(player.open(entry), -1); }),
            std::vector<std::string>{"* aurex music open fatal: music fileglob is not open"});
}

TEST_F(AurexMusic, OtherRatesPlayWithAWarning) {
  write("slow.ogg", song(22050, 2, 22050));
  std::vector<std::string> lines = start("slow.ogg", 0, 0);
  EXPECT_TRUE(has_line(lines, "! aurex music open warning: ogg rate 22050 != 44100; opening slow.ogg"));
  EXPECT_TRUE(has_line(lines, "- --- sample rate 22050"));
  ASSERT_TRUE(player_.open_flag);
  // Its frames come out one for one: at the device's rate, twice as fast.
  EXPECT_EQ(player_.total_frames, 22050);
  // 22050 frames are 21 buffers of 1024 and one of 546, so the last call stops exactly on the
  // final frame.
  const std::vector<int16_t> heard = play(22050);
  EXPECT_EQ(player_.pos_frames, 0);  // wrapped to the loop start exactly at the end
  // The last frame holds sound, so the song really was decoded up to its end.
  EXPECT_NE(heard[2 * 22049], 0);
}

// An empty stack is no special case for top_song, which gives an entry with an empty name, but
// popping it fails with a line and leaves the count at 0.
TEST_F(AurexMusic, SongStack) {
  std::vector<std::string> lines = logged([&] { EXPECT_EQ(player_.pop_song(), -1); });
  EXPECT_EQ(lines, std::vector<std::string>{"* aurex music pop song fatal: overpopping song stack"});
  EXPECT_EQ(player_.song_count(), 0);
  EXPECT_EQ(player_.top_song().name, "");
  EXPECT_EQ(player_.push_song("a.ogg", 1, 2), 0);
  EXPECT_EQ(player_.push_song("b.ogg", 3, 4), 0);
  EXPECT_EQ(player_.song_count(), 2);
  EXPECT_EQ(player_.top_song().name, "b.ogg");
  EXPECT_EQ(player_.top_song().loop_start_s, 3);
  EXPECT_EQ(player_.pop_song(), 0);
  EXPECT_EQ(player_.top_song().name, "a.ogg");
  player_.clear_songs();
  EXPECT_EQ(player_.song_count(), 0);
}

// Pushing and popping need no init. The per-frame updates do nothing and stay quiet without it,
// whereas calling open or close directly reports the missing flag.
TEST_F(AurexMusic, WithoutInitTheStackStillWorksButNothingOpens) {
  write("song.ogg", song(4410));
  aurex_music player;
  player.push_song("song.ogg", 0, 0);
  std::vector<std::string> lines = logged([&] {
    player.update(1.0);
    player.update_and_settle();
  });
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(player.open_flag);
  EXPECT_EQ(player.state, 3);
  lines = logged([&] {
    EXPECT_EQ(player.open({"song.ogg", 0, 0}), -1);
    EXPECT_EQ(player.close(), -1);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"* aurex music open fatal: init flag not set",
                                             "* aurex music close fatal: init flag not set"}));
  EXPECT_EQ(player.pop_song(), 0);
  // The fixture's player is initialised but has no stream, which brings out the other refusal of
  // close. The player above had neither and reported the flag, so that check comes first.
  EXPECT_EQ(logged([&] { player_.close(); }), std::vector<std::string>{"* aurex music close fatal: stream not open"});
}

TEST_F(AurexMusic, FadeInFadeOutAndChangeOfSong) {
  write("a.ogg", song(44100));
  write("b.ogg", song(44100));
  player_.push_song("a.ogg", 0, 0);
  auto steps = [&](int n) {
    logged([&] {
      for (int i = 0; i < n; ++i) player_.update(0.01);
    });
  };
  // The fade rises by 0.08 a step: 12 steps reach 0.96, and the 13th would reach 1.04 and is held
  // at 1. The step that opens the song already counts.
  steps(12);
  EXPECT_EQ(player_.state, 0);  // 1/8 s to fade in
  steps(1);
  EXPECT_EQ(player_.state, 1);
  EXPECT_EQ(player_.fade, 1.0);

  // Same name, other loop points: nothing changes.
  player_.push_song("a.ogg", 0.5, 0.7);
  steps(1);
  EXPECT_EQ(player_.state, 1);
  // Taking over the new loop end of 0.7 s would have given 30870 here.
  EXPECT_EQ(player_.loop_end, 44100);

  player_.push_song("b.ogg", 0, 0);
  // Each step takes 0.0035 off, so 285 steps leave 0.0025 and the next one reaches 0 and closes
  // the song.
  steps(285);  // 1/0.35 s to fade out
  EXPECT_EQ(player_.state, 2);
  EXPECT_EQ(player_.current.name, "a.ogg");
  EXPECT_TRUE(player_.open_flag);
  EXPECT_GT(player_.fade, 0.0);
  steps(1);
  EXPECT_EQ(player_.state, 3);
  EXPECT_FALSE(player_.open_flag);
  EXPECT_EQ(player_.current.name, "");
  // Closing the old song and opening the new one happen in separate updates, so there is one step
  // with nothing open between them.
  steps(1);
  EXPECT_EQ(player_.current.name, "b.ogg");
  EXPECT_EQ(player_.state, 0);
  EXPECT_TRUE(player_.open_flag);

  // Clearing the stack fades the song out and closes it.
  steps(20);
  player_.clear_songs();
  steps(285);
  EXPECT_TRUE(player_.open_flag);
  steps(1);
  EXPECT_FALSE(player_.open_flag);
  EXPECT_EQ(player_.state, 3);
}

TEST_F(AurexMusic, MuteFadesTheFaderButDecodingGoesOn) {
  write("song.ogg", song(44100));
  start("song.ogg", 0, 0);
  player_.set_mute(true);
  logged([&] {
    // 28 steps leave a little and the 29th ends it, so a full mute takes between 0.28 and 0.29 s.
    for (int i = 0; i < 28; ++i) player_.update(0.01);
  });
  EXPECT_GT(player_.fader, 0.0);
  logged([&] { player_.update(0.01); });
  EXPECT_EQ(player_.fader, 0.0);
  // Filled with 5 to show that a muted mix writes zeros over the whole buffer and reports all
  // frames as delivered. The position moves on, so the song continues at the right place when it
  // is unmuted.
  std::vector<int16_t> heard(2 * buffer_frames, 5);
  EXPECT_EQ(player_.mix(heard.data(), buffer_frames), buffer_frames);
  EXPECT_EQ(heard, std::vector<int16_t>(2 * buffer_frames, 0));
  EXPECT_EQ(player_.pos_frames, buffer_frames);
  player_.set_mute(false);
  logged([&] { player_.update(1.0); });
  EXPECT_EQ(player_.fader, 1.0);
}

TEST_F(AurexMusic, GainScalesAndZeroVolumeMixesNothing) {
  write("song.ogg", song(44100));
  const std::vector<int16_t> whole = decode_all("song.ogg");
  start("song.ogg", 0, 0);
  player_.volume = 0.5;
  const std::vector<int16_t> half = play(buffer_frames);
  // Half volume is 32768 in 16.16 fixed point. The shift rounds down and not toward zero: a sample
  // of 3 gives 1, and -3 gives -2.
  for (int i = 0; i < 2 * buffer_frames; ++i) ASSERT_EQ(half[i], (int64_t(32768) * whole[i]) >> 16) << i;
  // Unlike a muted fader, a volume of zero makes mix return 0 and leave the buffer as it was.
  player_.volume = 0.0;
  stereo_buffer b(64, 3);
  EXPECT_EQ(player_.mix(b.data(), 64), 0);
  EXPECT_EQ(b.left(0), 3);
}

TEST_F(AurexMusic, NoProgressEndsTheFill) {
  write("song.ogg", song(4410));
  struct row {
    double loop_start, loop_end;
    int delivered;
    const char* warning;
  };
  // A loop start past the song's end: the seek fails. A loop start at the loop end: no frames a round.
  const row rows[] = {{5.0, 0.0, 4410, "! aurex music fill buffer warning: error seeking to start of stream"},
                      {0.05, 0.05, 2205, nullptr}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.loop_start);
    aurex_music player;
    player.init();
    player.volume = 1.0;
    player.push_song("song.ogg", r.loop_start, r.loop_end);
    logged([&] { player.update(1.0); });
    ASSERT_TRUE(player.open_flag);
    // 8192 frames are more than either song can deliver, so the fill has to meet the dead end
    // within one call. The 77 marks samples that were not written.
    std::vector<int16_t> b(2 * 8192, 77);
    std::vector<std::string> lines = logged([&] { EXPECT_EQ(player.mix(b.data(), 8192), r.delivered); });
    if (r.warning) {
      EXPECT_TRUE(has_line(lines, r.warning));
    }
    EXPECT_EQ(b[2 * r.delivered], 77);  // left for the caller to clear
    // A second call starts at the dead end; it must return as well and may not deliver more than
    // the first.
    logged([&] { EXPECT_LE(player.mix(b.data(), 8192), r.delivered); });
  }
}

// One call carries a fade through to its end, in both directions: from nothing open to full level,
// and after the stack is cleared from full level to closed.
TEST_F(AurexMusic, SettleFinishesFades) {
  write("song.ogg", song(4410));
  player_.push_song("song.ogg", 0, 0);
  logged([&] { player_.update_and_settle(); });
  EXPECT_EQ(player_.state, 1);
  EXPECT_EQ(player_.fade, 1.0);
  player_.clear_songs();
  logged([&] { player_.update_and_settle(); });
  EXPECT_EQ(player_.state, 3);
  EXPECT_EQ(player_.fade, 0.0);
  EXPECT_FALSE(player_.open_flag);
}

// The decoder's callbacks take the player as their data source and need only its song_data, so the
// test fills in five bytes and skips init and open.
TEST(AurexMusicCallbacks, StayInsideTheSongBytes) {
  aurex_music player;
  player.song_data = {'a', 'b', 'c', 'd', 'e'};
  char out[8] = {};
  EXPECT_EQ(ogg_mem_seek(&player, 3, SEEK_SET), 0);
  // From position 3 only two of the eight bytes asked for exist; the count is cut short and the
  // next read gives 0.
  EXPECT_EQ(ogg_mem_read(out, 1, 8, &player), 2u);
  EXPECT_EQ(std::string(out, 2), "de");
  EXPECT_EQ(ogg_mem_read(out, 1, 8, &player), 0u);
  EXPECT_EQ(ogg_mem_tell(&player), 5);
  struct row {
    long offset;
    int whence;
    int result;
    long position;
  };
  // The rows run in order, each starting where the last one left off, with position 5 at the
  // start. Position 5, just past the last byte, is allowed; a target below 0 or above 5 returns -1
  // and keeps the old position, as with -4 from 3.
  const row rows[] = {{-2, SEEK_END, 0, 3}, {6, SEEK_SET, -1, 3}, {-1, SEEK_SET, -1, 3}, {-4, SEEK_CUR, -1, 3},
                      {2, SEEK_CUR, 0, 5},  {1, SEEK_END, -1, 5}, {0, SEEK_SET, 0, 0},   {-6, SEEK_END, -1, 0}};
  for (const row& r : rows) {
    EXPECT_EQ(ogg_mem_seek(&player, r.offset, r.whence), r.result) << r.offset << " " << r.whence;
    EXPECT_EQ(ogg_mem_tell(&player), r.position) << r.offset << " " << r.whence;
  }
  // A zero size or count reads nothing and does not move, which the next read shows by starting at
  // the letter a.
  EXPECT_EQ(ogg_mem_read(out, 0, 8, &player), 0u);
  EXPECT_EQ(ogg_mem_read(out, 1, 0, &player), 0u);
  // Reads count whole items, as fread does.
  EXPECT_EQ(ogg_mem_read(out, 2, 3, &player), 2u);
  EXPECT_EQ(std::string(out, 4), "abcd");
  // Two items of two bytes fit into five, so the fifth byte stays unread and the position stops at
  // 4.
  EXPECT_EQ(ogg_mem_tell(&player), 4);
}

TEST_F(AurexMusic, RealOggFilesPlayOrAreRefused) {
  const std::string folder = "/usr/share/sounds/freedesktop/stereo/";
  DIR* dir = opendir(folder.c_str());
  if (!dir) GTEST_SKIP() << "sound-theme-freedesktop is not installed";
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    // The length test comes first, since size() - 4 would wrap round for a shorter name.
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".oga") == 0) names.push_back(folder + n);
  }
  closedir(dir);
  ASSERT_FALSE(names.empty());
  int played = 0, refused = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    aurex_music player;
    player.init();
    player.volume = 1.0;
    int result = 0;
    // Opens the file directly, without the song stack, so the result code is at hand for telling
    // played files from refused ones.
    std::vector<std::string> lines = logged([&] { result = player.open({name, 0, 0}); });
    if (result != 0) {
      ++refused;
      EXPECT_FALSE(player.open_flag);
      // The channel count is the one reason accepted for a refusal; a real file turned away for
      // anything else fails the test.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rfind("* aurex music open fatal: ogg has ", 0), 0u) << lines[0];
      continue;
    }
    ++played;
    // Past the end and round the loop, at whatever rate the file declares.
    std::vector<int16_t> b(2 * buffer_frames);
    // Three buffers more than the whole ones in the song take it past its end: 5000 frames give 4
    // + 3 = 7 buffers, or 7168 frames. A song shorter than a buffer has to wrap inside a single
    // call.
    const long rounds = player.total_frames / buffer_frames + 3;
    logged([&] {
      for (long i = 0; i < rounds; ++i) EXPECT_EQ(player.mix(b.data(), buffer_frames), buffer_frames);
    });
    EXPECT_EQ(player.close(), 0);
  }
  // Both kinds must turn up, or one of the two branches above would have gone untested.
  EXPECT_GT(played, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
