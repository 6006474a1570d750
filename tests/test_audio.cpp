// Opening the sound: without a device, with SDL's dummy and disk drivers,
// the callback's silence for what the music did not deliver, the device
// running while the main thread changes voices and songs, and the start-up
// switches of the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "audio.h"
#include "audio_fixture.h"
#include "aurex_mixer.h"
#include "aurex_music.h"
#include "blackbox/program_run.h"
#include "song_maker.h"
#include "soundable_group.h"
#include "util/fileglob.h"
#include "util/wav_fixture.h"

namespace {

// Waits, for at most about ten seconds, until `done` holds; the device
// drivers pace the callback in real time.
bool wait_for(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    SDL_Delay(10);
  }
  return done();
}

class Audio : public temp_folder_test {
 protected:
  void SetUp() override {
    temp_folder_test::SetUp();
    logged([&] { glob_.open("music.glob", true); });
    music_glob = &glob_;
  }
  void TearDown() override {
    // The device stops before what its callback reads goes away.
    logged([] { audio_close(); });
    delete mixer_instance;
    mixer_instance = nullptr;
    delete music_instance;
    music_instance = nullptr;
    soundable_group::registry_close();
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    music_glob = nullptr;
    temp_folder_test::TearDown();
  }
  bool start_sdl(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    sdl_started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return sdl_started_;
  }
  void write_song(const std::string& name, long frames) {
    std::vector<char> bytes = make_song(2, 44100, frames, [](long f, int c) { return chord_value(f, c); });
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ref<aurex_voice> play(const ref<sample>& s) {
    ref<aurex_voice> v = mixer_instance->allocate_voice();
    if (!v.get()) return v;
    v->set_sample(s);
    v->set_params(false, 1, 1, 0.5f);
    v->ready();
    return v;
  }
  int64_t music_position() {
    std::lock_guard<std::mutex> lock(music_instance->mutex);
    return music_instance->pos_frames;
  }

  fileglob glob_;
  bool sdl_started_ = false;
};

TEST_F(Audio, WithoutADeviceNothingOpens) {
  std::vector<std::string> lines = logged([] { EXPECT_EQ(audio_open(false, true, false), 0); });
  EXPECT_EQ(lines, std::vector<std::string>{"- audio open: use sfx? 0, use music? 1, live? 0"});
  EXPECT_EQ(audio_device, 0u);
  EXPECT_EQ(output_rate, 44100.0f);
  EXPECT_FALSE(use_sfx_flag);
  ASSERT_TRUE(mixer_instance && music_instance);
  EXPECT_FALSE(mixer_instance->initialised);
  EXPECT_TRUE(music_instance->init_flag);
  EXPECT_TRUE(soundable_groups && soundable_groups->empty());
  // Shutdown without a device only logs.
  lines = logged([] { audio_close(); });
  EXPECT_EQ(lines, (std::vector<std::string>{"- main: turning off mixer", "- main: audio paused, calling mixer stop",
                                             "- main: stopping music", "- main: mixer stopped, closing audio"}));
}

TEST_F(Audio, CallbackSilencesWhatTheMusicDidNotDeliver) {
  logged([] { audio_open(true, true, false); });
  // 300 frames, then a loop start past the end: the music stops short.
  write_song("short.ogg", 300);
  music_instance->volume = 1.0;
  music_instance->push_song("short.ogg", 5.0, 0);
  logged([] { music_instance->update(1.0); });
  ASSERT_TRUE(music_instance->open_flag);
  ref<aurex_voice> v = play(make_sample(std::vector<int16_t>(5000, 1000)));
  v->applied_volume = 1.0f;

  std::vector<int16_t> buffer(2 * 1024, 0x5555);
  logged([&] { audio_callback(nullptr, reinterpret_cast<Uint8*>(buffer.data()), 4096); });
  for (int i = 2 * 300; i < 2 * 1024; ++i) ASSERT_EQ(buffer[i], 1000) << i;
  int music_frames = 0;
  for (int i = 0; i < 2 * 300; ++i) music_frames += buffer[i] != 1000 && buffer[i] != 0x5555;
  EXPECT_GT(music_frames, 300);

  // With the music closed the whole buffer starts from silence.
  logged([] { music_instance->close(); });
  std::fill(buffer.begin(), buffer.end(), 0x5555);
  audio_callback(nullptr, reinterpret_cast<Uint8*>(buffer.data()), 4096);
  EXPECT_EQ(buffer, std::vector<int16_t>(2 * 1024, 1000));
}

// Without a device the frame moves the sound on unheard: voices come free
// when their samples would have ended, so the pool never runs dry, and the
// song plays on.
TEST_F(Audio, WithoutADeviceVoicesAndMusicRunToTheirEnd) {
  logged([] { audio_open(true, true, false); });
  ASSERT_EQ(audio_device, 0u);
  write_song("song.ogg", 44100);
  music_instance->volume = 1.0;
  music_instance->push_song("song.ogg", 0, 0);
  logged([] { music_instance->update(1.0); });
  ASSERT_TRUE(music_instance->open_flag);
  const int64_t song_start = music_position();
  // A tenth of a second at 44100 frames a second; the rate 2 voice ends in half of it.
  const ref<sample> tenth = make_sample(ramp_data(4410));
  std::vector<std::string> lines = logged([&] {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      std::vector<ref<aurex_voice>> voices;
      for (int i = 0; i < 20; ++i) voices.push_back(play(tenth));
      ASSERT_TRUE(voices.back().get());
      voices[0]->set_rate(2.0f);
      // Frames of 0.03 s, the last fraction of a frame carried to the next.
      for (int frame = 0; frame < 3; ++frame) audio_advance_unheard(0.03);
      EXPECT_TRUE(voices[0]->is_free());
      for (int i = 1; i < 20; ++i) EXPECT_FALSE(voices[i]->is_free()) << i;
      audio_advance_unheard(0.0101);
      for (int i = 1; i < 20; ++i) EXPECT_TRUE(voices[i]->is_free()) << i;
    }
  });
  EXPECT_FALSE(has_line(lines, "! aurex mixer allocate voice warning: out of voices"));
  // Three rounds of 0.1001 s: 13243.23 frames of song, the fraction still carried.
  EXPECT_EQ(music_position() - song_start, 13243);
}

// With a device its callback alone moves the sound on.
TEST_F(Audio, WithADeviceNothingMovesUnheard) {
  if (!start_sdl("dummy")) GTEST_SKIP() << "no dummy audio driver: " << SDL_GetError();
  logged([] { audio_open(true, true, true); });
  ASSERT_NE(audio_device, 0u);
  SDL_PauseAudioDevice(audio_device, 1);
  ref<aurex_voice> v = play(make_sample(ramp_data(3000)));
  audio_advance_unheard(1.0);
  EXPECT_FALSE(v->is_free());
}

TEST_F(Audio, DeviceOpensAndItsCallbackMixes) {
  for (const char* driver : {"dummy", "disk"}) {
    SCOPED_TRACE(driver);
    const std::string disk_file = dir_ + "disk.raw";
    setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    if (!start_sdl(driver)) GTEST_SKIP() << "no " << driver << " audio driver: " << SDL_GetError();
    std::vector<std::string> lines = logged([] { audio_open(true, true, true); });
    EXPECT_TRUE(has_line(lines, "- audio open: use sfx? 1, use music? 1, live? 1"));
    EXPECT_TRUE(has_line(lines, "- engine init audio: querying audio info..."));
    EXPECT_TRUE(has_line(lines, std::string("- engine init audio: audio driver: ") + driver));
    EXPECT_TRUE(has_line(lines, "- engine init audio: audio freq: 44100"));
    EXPECT_TRUE(has_line(lines, "- engine init audio: audio format: 32784"));
    EXPECT_TRUE(has_line(lines, "- engine init audio: audio channels: 2"));
    EXPECT_TRUE(has_line(lines, "- engine init audio: audio samples: 1024"));
    ASSERT_NE(audio_device, 0u);
    EXPECT_EQ(output_rate, 44100.0f);
    EXPECT_TRUE(use_sfx_flag);

    // A short sample ends only if the callback mixes it.
    ref<aurex_voice> v = play(make_sample(ramp_data(3000)));
    ASSERT_TRUE(v.get());
    EXPECT_TRUE(wait_for([&] { return v->is_free(); }));
    write_song("song.ogg", 44100);
    music_instance->push_song("song.ogg", 0, 0);
    logged([] { music_instance->update(1.0); });
    EXPECT_TRUE(wait_for([&] { return music_position() > 2048; }));

    logged([] { audio_close(); });
    EXPECT_EQ(audio_device, 0u);
    if (std::string(driver) == "disk") {
      std::ifstream in(disk_file, std::ios::binary);
      std::vector<char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_GT(written.size(), 4096u);
      EXPECT_NE(std::count(written.begin(), written.end(), 0), static_cast<long>(written.size()));
    }
    delete mixer_instance;
    mixer_instance = nullptr;
    delete music_instance;
    music_instance = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_started_ = false;
  }
}

TEST_F(Audio, NoDriverMeansSilenceWithThreeWarnings) {
  // SDL's audio subsystem never started: the device cannot open.
  if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio was started by an earlier test";
  std::vector<std::string> lines = logged([] { audio_open(true, true, true); });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "! engine init audio fatal: SDL_OpenAudio failed");
  EXPECT_EQ(lines[2].rfind("! --- sdl error: ", 0), 0u);
  EXPECT_EQ(lines[3], "! --- will disable audio");
  EXPECT_EQ(audio_device, 0u);
  EXPECT_EQ(output_rate, 44100.0f);
  EXPECT_TRUE(mixer_instance->allocate_voice().get());
}

// The device plays while the main thread changes voices, groups and songs,
// as a game does each frame. Built with ThreadSanitizer by tools/tsan.sh.
TEST_F(Audio, DeviceRunsWhileTheMainThreadChangesEverything) {
  if (!start_sdl("dummy")) GTEST_SKIP() << "no dummy audio driver: " << SDL_GetError();
  logged([] { audio_open(true, true, true); });
  ASSERT_NE(audio_device, 0u);
  write_song("a.ogg", 20000);
  write_song("b.ogg", 30000);
  music_instance->volume = 1.0;
  soundable_group::registry_add("hits", 2, 0.0f);
  ref<soundable_group> hits = soundable_group::registry_get("hits");
  ref<sample> loop = make_sample(ramp_data(4000), true, 100, 3900);
  ref<sample> once = make_sample(ramp_data(1500));

  int freed_by_the_device = 0;
  std::vector<ref<aurex_voice>> mine;
  logged([&] {
    for (int frame = 0; frame < 400; ++frame) {
      if (ref<aurex_voice> v = play(frame % 3 ? once : loop); v.get()) {
        v->set_filter(frame % 2 == 0, 1.0f + frame % 5, 0.3f);
        hits->add_voice(v);
        mine.push_back(v);
      }
      for (ref<aurex_voice>& v : mine) {
        v->set_params(frame % 4 == 0, 0.5f + (frame % 7) * 0.25f, 0.8f, (frame % 10) / 10.0f);
        if (frame % 5 == 0 && v->is_ready()) v->stop();
        if (frame % 11 == 0 && v->is_ready()) v->fade_out(-5.0f);
      }
      for (size_t i = 0; i < mine.size();) {
        if (mine[i]->is_free()) {
          ++freed_by_the_device;
          mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
      mixer_instance->set_sample_rate(frame % 2 ? 1.0f : 1.5f);
      mixer_instance->set_paused(frame % 50 == 49);
      mixer_instance->set_volume(1.0f);
      if (frame % 40 == 0) music_instance->push_song(frame % 80 ? "a.ogg" : "b.ogg", 0.1, 0.3);
      if (frame % 90 == 89) music_instance->clear_songs();
      music_instance->set_mute(frame % 60 > 50);
      music_instance->update(0.02);
      update_soundable_groups(0.02);
      mixer_instance->advance_clock(0.02f, output_rate);
      SDL_Delay(2);
    }
  });
  EXPECT_GT(freed_by_the_device, 0);
}

// A device that cannot open (the disk driver's file has no folder): the
// script plays more sounds than the pool holds, five at a time, and each
// time sees them end before it plays the next five.
TEST(AudioStartup, WithoutADeviceAScriptSeesItsSoundsEnd) {
  program_sandbox box;
  std::string tenth;
  for (int i = 0; i < 4410; ++i) put_le(tenth, static_cast<uint16_t>(i % 200 - 100), 2);
  box.write_work_file("data/sound/tick.wav", make_wav(1, 1, 44100, 16, tenth));
  box.write_work_file("game/game.lua", R"(
    title_ui = {open = function() end, close = function() end}
    rounds, playing, waited, seen = 0, {}, 0, {}
    function title_ui.update(dt)
      if #playing == 0 then
        for i = 1, 5 do playing[i] = play_sound("data/sound/tick.wav", 1, 1, 0.5) end
        seen[#seen + 1] = table.concat(playing, " ")
        waited = 0
        return
      end
      local going = 0
      for _, id in ipairs(playing) do
        if not is_voice_done(id) then going = going + 1 end
      end
      waited = waited + dt
      -- Game time: a sound that never ends stops the run in place of a hang.
      if going > 0 and waited < 10 then return end
      seen[#seen + 1] = going == 0 and "ended" or "still playing"
      playing = {}
      rounds = rounds + 1
      if rounds == 6 or going > 0 then
        local out = io.open("observed.txt", "w")
        out:write(table.concat(seen, "\n"), "\n")
        out:close()
        exit()
      end
    end
  )");
  program_result r = box.run_with_env({"-skip", "-transparent"},
                                      {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", box.work() + "none/audio.raw"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("! engine init audio fatal: SDL_OpenAudio failed"));
  EXPECT_FALSE(r.has_line("! aurex mixer allocate voice warning: out of voices"));
  // The pool hands out its lowest free voices, so every round gets the same five.
  std::string expected;
  for (int round = 0; round < 6; ++round) expected += "0 1 2 3 4\nended\n";
  EXPECT_EQ(box.read_file(box.work() + "observed.txt"), expected);
}

TEST(AudioStartup, DumpAudioOpensNoDeviceAndLeavesAnEmptyFile) {
  program_sandbox box;
  box.add_demo_archives();
  run_command({"/bin/mkdir", "-p", box.user_folder_base()});
  box.write_work_file("audio.raw", "old bytes");
  program_result r = box.run({"-skip", "-dumpaudio", "-goslow", "-nosfx"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- main: audio dumping enabled"));
  EXPECT_TRUE(r.has_line("- main: goslow specified; framerate will be driven low"));
  EXPECT_TRUE(r.has_line("- main: opening audio"));
  EXPECT_TRUE(r.has_line("- audio open: use sfx? 0, use music? 1, live? 0"));
  for (const std::string& line : r.lines) EXPECT_EQ(line.find("engine init audio"), std::string::npos) << line;
  struct stat st;
  ASSERT_EQ(stat((box.work() + "audio.raw").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);

  // Without the switch the device opens between the screen and the script.
  program_result live = box.run({"-skip"});
  EXPECT_EQ(live.status, 0);
  EXPECT_TRUE(live.has_line("- audio open: use sfx? 1, use music? 1, live? 1"));
  EXPECT_TRUE(live.has_line("- engine init audio: audio freq: 44100"));
  EXPECT_LT(live.find_line("- main: opening screen"), live.find_line("- main: opening audio"));
  EXPECT_LT(live.find_line("- main: opening audio"), live.find_line("- main: opening script"));

  // The option turns sound effects off as the switch does.
  std::ofstream(box.user_folder_base() + "options.txt") << "sound_flag=0\n";
  program_result quiet = box.run({"-skip", "-nomusic", "-dumpaudio"});
  EXPECT_TRUE(quiet.has_line("- audio open: use sfx? 0, use music? 0, live? 0"));
  EXPECT_FALSE(quiet.has_line("- main: goslow specified; framerate will be driven low"));
}

}  // namespace
