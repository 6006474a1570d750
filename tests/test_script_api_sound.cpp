// Script API for sound and music: soundables on sprites, step-sound
// profiles, soundable groups, plain voices, the mixer's rate and the song
// stack, against a real mixer and music player without a device.
#include <gtest/gtest.h>

#include "audio.h"
#include "aurex_music.h"
#include "folders.h"
#include "song_maker.h"
#include "soundable_fixture.h"
#include "soundable_once.h"
#include "soundable_step.h"
#include "startup.h"
#include "terrain.h"
#include "util/fileglob.h"
#include "world.h"

namespace {

// Adds a music player, a loaded area and one sprite to the sound fixture. The music pointer and
// the effects flag are globals, so their old values are kept and put back.
class ScriptSound : public soundable_test {
 protected:
  void SetUp() override {
    soundable_test::SetUp();
    old_music_ = music_instance;
    music_instance = &music_;
    music_.init();
    saved_sfx_ = use_sfx_flag;
    // Raw sounds are skipped while this flag is off, so the tests turn it on whatever it was
    // before.
    use_sfx_flag = true;
    open_vale(16);
    player_ = sprite::create(vale_.get(), "player", {{3, 4, 0}});
    vale_->add_sprite(player_);
  }
  void TearDown() override {
    // The sprite reference is dropped before the base class takes its own state down.
    player_.release();
    use_sfx_flag = saved_sfx_;
    music_instance = old_music_;
    soundable_test::TearDown();
  }

  aurex_music music_;
  aurex_music* old_music_ = nullptr;
  bool saved_sfx_ = false;
  ref<sprite> player_;
};

TEST_F(ScriptSound, SeventeenGlobalsAreRegistered) {
  for (const char* name :
       {"set_soundable", "clear_soundable", "is_soundable_finished", "add_step_soundable_profile_layer",
        "set_step_soundable_profile", "get_step_sample", "init_soundable_groups", "add_soundable_group", "play_sound",
        "raw_play_sound", "is_voice_done", "stop_voice", "set_mixer_sample_rate", "push_song", "pop_song",
        "clear_songs", "set_music_mute"})
    EXPECT_EQ(eval("type(" + std::string(name) + ")"), "function") << name;
}

TEST_F(ScriptSound, SoundablesOnSprites) {
  sound("door");
  EXPECT_EQ(eval("is_soundable_finished('vale', 'player')"), "true");  // none yet
  EXPECT_EQ(run("set_soundable('vale', 'player', {type = 'once', sound_name = 'door'})"), "");
  // Holding a reference keeps the first soundable alive, so the later pointer comparisons cannot
  // match a new object at the same address.
  ref<soundable> first = player_->soundable;
  ASSERT_TRUE(dynamic_cast<soundable_once*>(first.get()));
  EXPECT_EQ(first->source_particle, player_->particle);
  EXPECT_EQ(eval("is_soundable_finished('vale', 'player')"), "false");
  // Setting the soundable starts nothing by itself; the sprite's update plays the sound. It counts
  // as unfinished from the moment it is set until the sound has ended.
  player_->update(&listener_, 0.1);
  EXPECT_EQ(take_names(), std::vector<std::string>{"door"});
  end_sounds();
  EXPECT_EQ(eval("is_soundable_finished('vale', 'player')"), "true");

  // An unknown kind keeps the old soundable.
  EXPECT_EQ(run("set_soundable('vale', 'player', {type = 'thunder'})"),
            "* generate soundable fatal: unknown soundable type ``thunder''\n"
            "* script set soundable fatal: couldn't generate soundable\n");
  // The new soundable has to be built before the old one is replaced, so a failure leaves the same
  // object in place.
  EXPECT_EQ(player_->soundable, first);
  EXPECT_EQ(run("set_soundable('vale', 'player')"),
            "* generate soundable fatal: not a table\n* script set soundable fatal: couldn't generate soundable\n");
  EXPECT_EQ(player_->soundable, first);

  EXPECT_EQ(run("clear_soundable('vale', 'player')"), "");
  EXPECT_FALSE(player_->soundable);
}

TEST_F(ScriptSound, FailedLookupsChangeNothing) {
  game::seed_RN(3);
  // A separate generator with the same seed supplies the first value the script stream should
  // give. If one of the failed calls had drawn a number, the comparison after the loop would see
  // the second value instead.
  const double next = [] {
    rngen r;
    r.seed(3);
    return r.uniform();
  }();
  struct row {
    const char* chunk;
    const char* line;
  };
  // The asserts inside the chunks also check that a failed is_soundable_finished gives no value,
  // which a script must not mistake for false.
  const row rows[] = {
      {"set_soundable('hill', 'player', {type = 'none'})",
       "* int game::script_set_soundable(lua_State*) fatal: can't find area ``hill''\n"},
      {"set_soundable('vale', 'cat', {type = 'none'})",
       "* int game::script_set_soundable(lua_State*) fatal: can't find sprite ``cat''\n"},
      {"clear_soundable('hill', 'player')",
       "* int game::script_clear_soundable(lua_State*) fatal: can't find area ``hill''\n"},
      {"clear_soundable('vale', 'cat')",
       "* int game::script_clear_soundable(lua_State*) fatal: can't find sprite ``cat''\n"},
      {"assert(is_soundable_finished('hill', 'player') == nil)",
       "* int game::script_is_soundable_finished(lua_State*) fatal: can't find area ``hill''\n"},
      {"assert(select('#', is_soundable_finished('vale', 'cat')) == 0)",
       "* int game::script_is_soundable_finished(lua_State*) fatal: can't find sprite ``cat''\n"},
      {"set_step_soundable_profile('hill', 'player', 'wood')",
       "* script set step soundable profile fatal: area ``hill'' not found\n"},
      {"set_step_soundable_profile('vale', 'cat', 'wood')",
       "* script set step soundable profile fatal: sprite ``cat'' not found on area ``vale''\n"},
  };
  // The whole log is compared, so each failure reports exactly one line.
  for (const row& r : rows) EXPECT_EQ(run(r.chunk), r.line) << r.chunk;
  EXPECT_FALSE(player_->soundable);
  // No soundable was built, so the script stream did not move.
  EXPECT_EQ(game::RN->uniform(), next);

  // No layer was added for "wood" in this test; the sprite simply stores the name.
  EXPECT_EQ(run("set_step_soundable_profile('vale', 'player', 'wood')"), "");
  EXPECT_EQ(player_->step_soundable_profile, "wood");
}

TEST_F(ScriptSound, StepProfileLayersAndTheirDefaults) {
  // After the profile and sample names come rate, rate swing, volume and volume swing. The second
  // call leaves the last three out, and the third leaves out everything.
  run("add_step_soundable_profile_layer('moss', 'soft', 1, 0.1, 1, 0.2)"
      "add_step_soundable_profile_layer('moss', 'crack', 2)"
      "add_step_soundable_profile_layer()");
  // One call adds a layer to the plain profile and also to its low, midlow, midhigh and high
  // variants. They differ in rate by steps of 1.25 upwards and 0.8 downwards, so high is 1.25 *
  // 1.25 = 1.5625.
  const std::vector<step_soundable_layer>& high = step_soundable_profiles["moss_high"];
  ASSERT_EQ(high.size(), 2u);
  EXPECT_EQ(high[0].name, "soft");
  EXPECT_EQ(high[0].rate, 1.5625);
  EXPECT_EQ(high[0].rate_swing, 0.1);
  // The given volume of 1 is stored as a quarter of itself, while the swings are stored unchanged.
  EXPECT_EQ(high[0].volume, 0.25);
  EXPECT_EQ(high[0].volume_swing, 0.2);
  EXPECT_EQ(high[1].name, "crack");
  EXPECT_EQ(high[1].volume, 0.0625);  // the default volume 0.25, quartered
  const struct {
    const char* profile;
    double rate;
  } variants[] = {{"moss_low", 0.8 * 0.8}, {"moss_midlow", 0.8}, {"moss", 1.0}, {"moss_midhigh", 1.25}};
  for (const auto& v : variants) {
    const std::vector<step_soundable_layer>& layers = step_soundable_profiles[v.profile];
    ASSERT_EQ(layers.size(), 2u) << v.profile;
    EXPECT_EQ(layers[0].rate, v.rate) << v.profile;
    // The second layer was given rate 2, so it is scaled by the same factor: 1.6 in midlow, for
    // example.
    EXPECT_EQ(layers[1].rate, 2 * v.rate) << v.profile;
    EXPECT_EQ(layers[0].volume, 0.25) << v.profile;
  }
  // Without arguments both the profile and the sample are called "none", and the rate is 1 before
  // scaling.
  ASSERT_EQ(step_soundable_profiles["none_midhigh"].size(), 1u);
  EXPECT_EQ(step_soundable_profiles["none_midhigh"][0].name, "none");
  EXPECT_EQ(step_soundable_profiles["none_midhigh"][0].rate, 1.25);
}

TEST_F(ScriptSound, TheStepSampleOfTheTopTerrain) {
  for (const char* settings : {"{step_sample = 'grass', init_altitude = 0}", "{init_altitude = 1}"}) {
    // The chunk leaves the settings table on the Lua stack, where terrain::create reads it; it is
    // popped afterwards to keep the stack level.
    luaL_dostring(L, (std::string("return ") + settings).c_str());
    // The character after the brace tells the two settings apart: the one starting with
    // step_sample makes the meadow, the other the bog, which has no sample.
    ref<terrain> t = terrain::create(vale_.get(), settings[1] == 's' ? "meadow" : "bog", 16, 16, L);
    lua_pop(L, 1);
    vale_->add_terrain(t);
  }
  vale_->find_terrain("bog")->set_altitude(2, 3, -1);  // the bog tops the meadow there
  struct row {
    const char* chunk;
    const char* value;
  };
  // Fractions are dropped: 2.5, 3.5 means cell 2, 3, where the bog is on top and gives nil;
  // rounding up would reach the meadow and give grass. The meadow below does not stand in for a
  // top terrain without a sample. A place outside the area also gives nil.
  const row rows[] = {
      {"get_step_sample('vale', 5, 5, 0)", "grass"}, {"get_step_sample('vale', 5.9, 5.9, -30)", "grass"},
      {"get_step_sample('vale', 2, 3, 0)", "nil"},   {"get_step_sample('vale', 2.5, 3.5)", "nil"},
      {"get_step_sample('vale', -1, 0)", "nil"},
  };
  for (const row& r : rows) EXPECT_EQ(eval(r.chunk), r.value) << r.chunk;
  // An unknown area returns no value at all, unlike a place without a sample, which returns nil.
  EXPECT_EQ(run("assert(select('#', get_step_sample('hill', 1, 1, 0)) == 0)"),
            "* script get step sample fatal: couldn't load area ``hill''\n");
}

TEST_F(ScriptSound, SoundableGroups) {
  // The second call for "sway" leaves out the gap, to show that a group is replaced as a whole and
  // keeps no earlier setting.
  run("add_soundable_group('sway', 2.9, 0.3) add_soundable_group('sway', 5) add_soundable_group('drum')");
  ref<soundable_group> sway = soundable_group::registry_get("sway");
  ASSERT_TRUE(sway);
  EXPECT_EQ(sway->max_voices, 5);  // the second replaced the first
  // This is the default gap; had the two calls been merged, it would still be 0.3.
  EXPECT_EQ(sway->min_gap, static_cast<double>(0.125f));
  EXPECT_EQ(soundable_group::registry_get("drum")->max_voices, 1);
  run("add_soundable_group('wind', 3, 0.3)");
  // The gap passes through a float, and 0.3f widened to double is not equal to 0.3, so the
  // expected value takes the same path. The default 0.125 is exact in both types.
  EXPECT_EQ(soundable_group::registry_get("wind")->min_gap, static_cast<double>(0.3f));
  run("init_soundable_groups()");
  EXPECT_FALSE(soundable_group::registry_get("sway"));
  EXPECT_TRUE(soundable_groups->empty());
}

TEST_F(ScriptSound, PlainVoices) {
  sound("bell");
  // Rate, volume and pan default to 0, and the name is the whole asset path.
  EXPECT_EQ(eval("play_sound('data/sound/bell.wav')"), "0");
  std::vector<heard> h = take_heard();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].name, "bell");
  EXPECT_EQ(h[0].rate, 0.0f);
  EXPECT_EQ(h[0].volume, 0.0f);
  EXPECT_EQ(h[0].pan, 0.0f);
  EXPECT_EQ(eval("play_sound('data/sound/bell.wav', 20, 2, -1)"), "1");
  h = take_heard();
  // Values out of range are clamped: rate 20 to 16, volume 2 to 1 and pan -1 to 0.
  EXPECT_EQ(h[0].rate, 16.0f);
  EXPECT_EQ(h[0].volume, 1.0f);
  EXPECT_EQ(h[0].pan, 0.0f);
  // A bare name is not completed to a path, so loading fails, yet a voice is still taken and its
  // id 2 returned.
  EXPECT_EQ(run("assert(play_sound('bell') == 2)"),
            "* loader read fatal: couldn't find ``bell'' in any glob\n"
            "* load sample fatal: couldn't load block for ``bell''\n"
            "* aurex voice init: can't load base sample bell\n");

  EXPECT_EQ(eval("is_voice_done(1)"), "false");
  EXPECT_EQ(run("stop_voice(1)"), "");
  EXPECT_TRUE(mixer_.voices[1]->is_stopped());
  // Voice 3 has not played anything, so stopping it only warns. The call still changes its state,
  // which is why the next check finds it not done; 3.7 is truncated to 3.
  EXPECT_EQ(run("stop_voice(3)"), "! aurex voice stop warning: voice wasn't ready\n");
  EXPECT_EQ(eval("is_voice_done(3.7)"), "false");  // stopping, not yet free
  // Valid ids run from 0 to 19, so these are the nearest bad ones on either side.
  for (const char* id : {"20", "-1"}) {
    EXPECT_EQ(run(std::string("assert(is_voice_done(") + id + ") == nil)"),
              std::string("* aurex mixer get voice fatal: ID ") + id +
                  " out of range\n* script is voice done fatal: couldn't find voice\n");
    EXPECT_EQ(run(std::string("stop_voice(") + id + ")"),
              std::string("* aurex mixer get voice fatal: ID ") + id +
                  " out of range\n* script stop voice fatal: couldn't find voice\n");
  }

  // A full pool gives nothing; the next free voice is handed out again.
  run("for i = 1, 16 do play_sound('data/sound/bell.wav', 1, 1, 0.5) end");
  EXPECT_EQ(run("assert(play_sound('data/sound/bell.wav') == nil)"),
            "! aurex mixer allocate voice warning: out of voices\n");
  // State 0 makes the voice free, so the next sound gets its id instead of a new one.
  mixer_.voices[7]->set_state(0);
  EXPECT_EQ(eval("play_sound('data/sound/bell.wav')"), "7");
}

TEST_F(ScriptSound, RawSoundsAndTheMixersRate) {
  sound("bell");
  EXPECT_EQ(run("raw_play_sound('data/sound/bell.wav')"), "");
  std::vector<heard> h = take_heard();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].name, "bell");
  // Raw sounds have audible defaults, rate 1, volume 0.25 and centred pan, where play_sound uses 0
  // for all three.
  EXPECT_EQ(h[0].rate, 1.0f);
  EXPECT_EQ(h[0].volume, 0.25f);
  EXPECT_EQ(h[0].pan, 0.5f);
  EXPECT_EQ(run("raw_play_sound('data/sound/gone.wav')"),
            "* loader read fatal: couldn't find ``data/sound/gone.wav'' in any glob\n"
            "* load sample fatal: couldn't load block for ``data/sound/gone.wav''\n"
            "* script raw play sound fatal: could not load sample ``data/sound/gone.wav''\n");
  // The first bell still holds a voice, so nineteen more use up all twenty. The failed load above
  // took none, as the sample is looked up before a voice is allocated.
  run("for i = 1, 19 do raw_play_sound('data/sound/bell.wav') end");
  EXPECT_EQ(run("raw_play_sound('data/sound/bell.wav')"),
            "! aurex mixer allocate voice warning: out of voices\n"
            "* script raw play sound fatal: could not allocate voice\n");
  use_sfx_flag = false;
  // With effects off the call returns before it looks for the sample, so even a missing file logs
  // nothing.
  EXPECT_EQ(run("raw_play_sound('data/sound/gone.wav')"), "");

  run("set_mixer_sample_rate(0.5)");
  EXPECT_EQ(mixer_.sample_rate, 0.5f);
  // A missing argument counts as 0 and does not restore an earlier rate.
  run("set_mixer_sample_rate()");
  EXPECT_EQ(mixer_.sample_rate, 0.0f);
}

TEST_F(ScriptSound, TheSongStack) {
  const std::string saved_prefix = music_prefix;
  // An empty name is pushed as an entry of its own, so it needs its own pop. Loop points left out
  // are 0.
  run("push_song('music/theme.ogg', 1.5, 9) push_song('') push_song('music/battle.ogg')");
  ASSERT_EQ(music_.songs.size(), 3u);
  EXPECT_EQ(music_.songs[0].name, "music/theme.ogg");
  EXPECT_EQ(music_.songs[0].loop_start_s, 1.5);
  EXPECT_EQ(music_.songs[0].loop_end_s, 9.0);
  EXPECT_EQ(music_.songs[1].name, "");
  EXPECT_EQ(music_.songs[2].loop_end_s, 0.0);
  music_prefix = "isles/";
  // The prefix is joined on when a song is pushed, and an empty name stays empty instead of
  // turning into the bare prefix.
  run("push_song('music/sea.ogg') push_song('')");
  EXPECT_EQ(music_.songs[3].name, "isles/music/sea.ogg");
  EXPECT_EQ(music_.songs[4].name, "");
  music_prefix = saved_prefix;
  run("pop_song()");
  // The pop removed the empty entry, which uncovers the song beneath it.
  EXPECT_EQ(music_.top_song().name, "isles/music/sea.ogg");
  run("clear_songs()");
  EXPECT_EQ(music_.song_count(), 0);
  EXPECT_EQ(run("pop_song()"), "* aurex music pop song fatal: overpopping song stack\n");
  // Popping an empty stack must leave the count at 0, not below it.
  EXPECT_EQ(music_.song_count(), 0);

  // Only the boolean true mutes; 1 and 'yes' count as true in Lua but unmute here. Muting again
  // before each of them makes sure the call really changes something.
  const struct {
    const char* chunk;
    bool mute;
  } mutes[] = {{"set_music_mute(true)", true},   {"set_music_mute(1)", false},   {"set_music_mute(true)", true},
               {"set_music_mute('yes')", false}, {"set_music_mute(true)", true}, {"set_music_mute()", false}};
  for (const auto& m : mutes) {
    run(m.chunk);
    EXPECT_EQ(music_.mute, m.mute) << m.chunk;
  }
}

TEST_F(ScriptSound, ThePlayerFollowsTheTopOfTheStack) {
  for (const char* name : {"music/a.ogg", "music/b.ogg"}) {
    const std::vector<char> bytes = make_song(2, 44100, 2 * 44100, [](long f, int c) { return chord_value(f, c); });
    ASSERT_FALSE(bytes.empty());
    write(name, std::string(bytes.begin(), bytes.end()));
  }
  // The glob is opened after both songs are written, so that it can find them.
  fileglob glob;
  logged([&] { glob.open("music.glob", true); });
  music_glob = &glob;
  run("push_song('music/a.ogg', 0.5, 1.25)");
  music_.update_and_settle();
  EXPECT_TRUE(music_.open_flag);
  EXPECT_EQ(music_.current.name, "music/a.ogg");
  // Loop points are turned from seconds into sample frames: 0.5 * 44100 = 22050 and 1.25 * 44100 =
  // 55125.
  EXPECT_EQ(music_.loop_start, 22050);
  EXPECT_EQ(music_.loop_end, 55125);
  // A new top fades the old song out, then opens.
  run("push_song('music/b.ogg')");
  music_.update_and_settle();
  // Changing songs takes two updates: the first ends with the old song closed, the second opens
  // the new one.
  EXPECT_FALSE(music_.open_flag);
  music_.update_and_settle();
  EXPECT_EQ(music_.current.name, "music/b.ogg");
  EXPECT_EQ(music_.loop_start, 0);
  // Going back to the uncovered song takes the same two updates.
  run("pop_song()");
  music_.update_and_settle();
  music_.update_and_settle();
  EXPECT_EQ(music_.current.name, "music/a.ogg");
  run("clear_songs()");
  // With the stack empty there is nothing to open, so one update is enough.
  music_.update_and_settle();
  EXPECT_FALSE(music_.open_flag);
  // The glob is local to this test, so the global pointer is cleared before the glob is destroyed.
  music_glob = nullptr;
}

}  // namespace
