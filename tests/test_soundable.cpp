// The soundable base: attenuation by distance, playing on the mixer's
// voices and through groups, swings and variant names; the factory with its
// seeding and refusals; the union.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game_rn.h"
#include "soundable_fixture.h"
#include "soundable_once.h"
#include "soundable_repeat.h"
#include "soundable_sequence.h"
#include "soundable_sway.h"
#include "soundable_union.h"
#include "util/rngen.h"

namespace {

using Soundable = soundable_test;

// The expected numbers follow two rules: volume is multiplied by exp(-distance / 10), and pan
// moves by the x difference / 100, then is held within 0 to 1. Source (3, 4, 0) is 5 away, which
// gives exp(-0.5) and 0.5 + 0.03 = 0.53. Source x -100 would give pan -0.5, held at 0.
TEST(SoundableAttenuation, ByDistanceAndSide) {
  struct row {
    double source[3];
    double listener[3];
    double volume, pan;  // after attenuating volume 1 and pan 0.5
  };
  const row rows[] = {
      {{0, 0, 0}, {0, 0, 0}, 1.0, 0.5},
      {{5, 5, 5}, {5, 5, 5}, 1.0, 0.5},
      {{10, 0, 0}, {0, 0, 0}, 1 / M_E, 0.6},
      {{0, 10, 0}, {0, 0, 0}, 1 / M_E, 0.5},   // only x moves the pan
      {{0, 0, -10}, {0, 0, 0}, 1 / M_E, 0.5},  // height counts for the distance
      {{-100, 0, 0}, {0, 0, 0}, std::exp(-10.0), 0.0},
      {{0, 0, 0}, {-50, 0, 0}, std::exp(-5.0), 1.0},
      {{3, 4, 0}, {0, 0, 0}, std::exp(-0.5), 0.53},
      {{1000, 0, 0}, {0, 0, 0}, std::exp(-100.0), 1.0},
  };
  for (const row& r : rows) {
    soundable s;
    std::copy(r.source, r.source + 3, s.position);
    sstate listener;
    listener.x = r.listener[0];
    listener.y = r.listener[1];
    listener.z = r.listener[2];
    double volume = 1, pan = 0.5;
    s.attenuate(&listener, volume, pan);
    // The tolerance scales with the expected volume. At distance 1000 that is exp(-100), about
    // 4e-44, and a fixed tolerance of 1e-12 would accept even a plain 0.
    EXPECT_NEAR(volume, r.volume, 1e-12 * r.volume) << r.source[0] << " " << r.source[1] << " " << r.source[2];
    EXPECT_NEAR(pan, r.pan, 1e-12) << r.source[0];
  }
}

// The two possible sources are told apart by their pan: the fallback position at x 10 would give
// 0.6 and exp(-1), the particle at x -100 gives 0 and exp(-10).
TEST(SoundableAttenuation, TheParticleWinsOverTheFallbackAndNothingMeansTheOrigin) {
  soundable s;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.source_position()[i], 0.0);
  s.position[0] = 10;
  ref<particle> body(new particle);
  body->p = {{-100, 0, 0}};
  s.set_particle(body);
  double volume = 1, pan = 0.5;
  s.attenuate(nullptr, volume, pan);  // no listener: heard from the origin
  EXPECT_DOUBLE_EQ(pan, 0.0);
  EXPECT_DOUBLE_EQ(volume, std::exp(-10.0));
}

// Swing stays within its amount on either side of the base, so 2.0 with 0.5 lies in 1.5 to 2.5.
// Variant numbers run from 1 to the count, both included. The fixed seed makes the 200 rounds the
// same on each run.
TEST(SoundableChoices, SwingAndVariantNames) {
  soundable s;
  s.random.seed(5);
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    const double v = s.swing(2.0, 0.5);
    EXPECT_GE(v, 1.5);
    EXPECT_LE(v, 2.5);
    names.insert(s.variant_name("bird", 3));
  }
  EXPECT_EQ(names, (std::set<std::string>{"bird_1", "bird_2", "bird_3"}));
  // A negative count still gets a numbered name, the first variant. Only a count of 0 leaves the
  // name bare.
  EXPECT_EQ(s.variant_name("bird", -4), "bird_1");
  // A name without variants draws nothing.
  rngen copy = s.random;
  EXPECT_EQ(s.variant_name("bird", 0), "bird");
  // Both generators were equal before the call, so equal next numbers show that it left the stream
  // where it was. A hidden draw here would shift the later random choices of a soundable.
  EXPECT_EQ(s.random.uniform(), copy.uniform());
  EXPECT_EQ(s.swing(3.0, 0), 3.0);
}

// The arguments after the name are rate, volume and pan. Rate passes through unchanged, while
// volume and pan are attenuated from the position: 10 to the right gives 0.8 / e and 0.5 + 0.1.
TEST_F(Soundable, PlayStartsTheSampleAttenuated) {
  sound("door");
  soundable s;
  s.position[0] = 10;
  s.play(&listener_, "door", 1.5, 0.8, 0.5);
  const std::vector<heard> h = take_heard();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].name, "door");
  EXPECT_FLOAT_EQ(h[0].rate, 1.5f);
  EXPECT_FLOAT_EQ(h[0].volume, static_cast<float>(0.8 / M_E));
  EXPECT_FLOAT_EQ(h[0].pan, 0.6f);
  ASSERT_TRUE(s.last_voice);
  // The voice stays taken as long as its sample sounds. The finish checks of the soundable kinds
  // depend on this turning true once the sample has ended.
  EXPECT_FALSE(s.last_voice_free());
  end_sounds();
  EXPECT_TRUE(s.last_voice_free());

  // A missing sample gets a voice that the audio engine reports on.
  const std::vector<std::string> lines = logged([&] { s.play(&listener_, "nothing", 1, 1, 0.5); });
  EXPECT_TRUE(has_line(lines, "* aurex voice init: can't load base sample data/sound/nothing.wav"));
}

TEST_F(Soundable, AFullPoolLeavesTheLastVoiceOnTheOlderVoice) {
  sound("door");
  soundable s;
  // No sound is ended between these plays, so the voices pile up until the mixer has none left.
  // The exact pool size doesn't matter as long as 20 plays use it up.
  for (int i = 0; i < 20; ++i) s.play(&listener_, "door", 1, 1, 0.5);
  ref<aurex_voice> last = s.last_voice;
  ASSERT_TRUE(last);
  const std::vector<std::string> lines = logged([&] { s.play(&listener_, "door", 1, 1, 0.5); });
  EXPECT_EQ(lines, std::vector<std::string>{"! aurex mixer allocate voice warning: out of voices"});
  // A play that gets no voice must not clear or replace the reference, so the soundable goes on
  // following the sound it started before.
  EXPECT_EQ(s.last_voice, last);
  // State 0 is what marks a voice as free, and the soundable sees it through the reference it
  // kept.
  last->set_state(0);
  EXPECT_TRUE(s.last_voice_free());

  // Without a mixer nothing plays and nothing is said.
  mixer_instance = nullptr;
  // A new soundable is needed for this check, since the old one still holds a voice from the plays
  // above.
  soundable quiet;
  EXPECT_TRUE(logged([&] { quiet.play(&listener_, "door", 1, 1, 0.5); }).empty());
  EXPECT_FALSE(quiet.last_voice);
}

// A group play needs a registered group, and it sounds only if the group's gap has passed. Refusal
// by the gap is silent; only an unknown name is logged.
TEST_F(Soundable, GroupPlayKeepsTheGroupsGap) {
  sound("leaf");
  soundable s;
  std::vector<std::string> lines = logged([&] { s.group_play(&listener_, "sway", "leaf", 1, 1, 0.5); });
  EXPECT_EQ(lines, std::vector<std::string>{"* soundable group play warning: unknown group name ``sway''"});
  // At most 4 voices, at least 0.5 s between starts.
  soundable_group::registry_add("sway", 4, 0.5f);
  ref<soundable_group> g = soundable_group::registry_get("sway");
  s.group_play(&listener_, "sway", "leaf", 1, 1, 0.5);
  EXPECT_TRUE(take_heard().empty());  // a new group waits one gap
  g->update(0.5);
  s.group_play(&listener_, "sway", "leaf", 1, 1, 0.5);
  EXPECT_EQ(take_names(), std::vector<std::string>{"leaf"});
  ASSERT_EQ(g->entries.size(), 1u);
  // A play that is let through also records its voice in the group, which is what starts the next
  // gap and lets the group stop the voice later.
  EXPECT_EQ(g->entries[0].voice, s.last_voice);
  // Only 0.25 s of the 0.5 s gap have passed since the last start, so the next play is refused and
  // adds no entry.
  g->update(0.25);
  s.group_play(&listener_, "sway", "leaf", 1, 1, 0.5);
  EXPECT_TRUE(take_heard().empty());
  EXPECT_EQ(g->entries.size(), 1u);
}

// Each refusal gives an empty reference and one log line. A table without a type is refused in the
// same way as one with an unknown type.
TEST_F(Soundable, FactoryRefusals) {
  std::vector<std::string> lines = logged([&] {
    lua_pushnumber(L, 3);
    EXPECT_FALSE(generate_soundable(L));
    // The factory leaves its argument on the Lua stack and adds nothing to it, so the caller has
    // to pop it.
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pop(L, 1);
    EXPECT_FALSE(build("{type = 'loud'}"));
    EXPECT_FALSE(build("{}"));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"* generate soundable fatal: not a table",
                                             "* generate soundable fatal: unknown soundable type ``loud''",
                                             "* generate soundable fatal: unknown soundable type ``''"}));
}

// Each soundable built takes one seed from the game's generator, nested ones included. The
// sequence takes 3: itself, the once and the none, while the plain wait of 1 takes nothing. A
// change in these counts would shift all later draws from the shared generator.
TEST_F(Soundable, FactoryKindsAndOneSeedDrawEach) {
  struct row {
    const char* table;
    // The plain kind is compared by typeid, because a cast to the base class would succeed for the
    // derived kinds too.
    bool (*is_kind)(soundable*);
    int draws;
  };
  const row rows[] = {
      {"{type = 'none'}", [](soundable* s) { return typeid(*s) == typeid(soundable); }, 1},
      {"{type = 'once'}", [](soundable* s) { return dynamic_cast<soundable_once*>(s) != nullptr; }, 1},
      {"{type = 'repeat'}", [](soundable* s) { return dynamic_cast<soundable_repeat*>(s) != nullptr; }, 1},
      {"{type = 'sway'}", [](soundable* s) { return dynamic_cast<soundable_sway*>(s) != nullptr; }, 1},
      {"{type = 'sequence', steps = {{type = 'once'}, 1, {type = 'none'}}}",
       [](soundable* s) { return dynamic_cast<soundable_sequence*>(s) != nullptr; }, 3},
      {"{type = 'union', soundables = {{type = 'once'}, {type = 'union'}}}",
       [](soundable* s) { return dynamic_cast<soundable_union*>(s) != nullptr; }, 3},
  };
  for (const row& r : rows) {
    game::seed_RN(77);
    rngen expected;
    expected.seed(77);
    const int first_seed = expected.int_below(10000000);
    // The remaining seeds are drawn and dropped, which brings this generator to where the game's
    // should stand after the build.
    for (int i = 1; i < r.draws; ++i) expected.int_below(10000000);
    ref<soundable> s = build(r.table);
    ASSERT_TRUE(s) << r.table;
    EXPECT_TRUE(r.is_kind(s.get())) << r.table;
    // The next numbers agree only if the build made exactly as many draws as the row says.
    EXPECT_EQ(game::RN->uniform(), expected.uniform()) << r.table;
    // The outer soundable draws first.
    rngen own;
    own.seed(static_cast<uint64_t>(first_seed));
    // The repeat is left out because it already draws from its own stream while being built, to
    // choose its first wait.
    if (!dynamic_cast<soundable_repeat*>(s.get())) {
      EXPECT_EQ(s->random.uniform(), own.uniform()) << r.table;
    }
  }
}

// One bad element costs only itself: the factory logs the reason, the union adds the element's
// place in the list counted from 1, and the good elements around it are kept in order.
TEST_F(Soundable, UnionSkipsWhatItCannotBuild) {
  ref<soundable> built;
  const std::vector<std::string> lines = logged(
      [&] { built = build("{type = 'union', soundables = {{type = 'once'}, {type = 'hum'}, 'x', {type = 'none'}}}"); });
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "* generate soundable fatal: unknown soundable type ``hum''",
                       "! soundable union init warning: couldn't initialize element 2, skipping",
                       "* generate soundable fatal: not a table",
                       "! soundable union init warning: couldn't initialize element 3, skipping",
                   }));
  soundable_union* u = dynamic_cast<soundable_union*>(built.get());
  ASSERT_TRUE(u);
  ASSERT_EQ(u->children.size(), 2u);
  EXPECT_TRUE(dynamic_cast<soundable_once*>(u->children[0].get()));
}

// A list of the wrong type is taken as an empty one without a message. The sequences need
// noloop_flag here, as a looping sequence is not finished even when it has no steps.
TEST_F(Soundable, ListsThatAreNoTablesAreEmpty) {
  for (const char* table : {"{type = 'union', soundables = 'abc'}", "{type = 'union', soundables = 12}",
                            "{type = 'sequence', steps = 'abc', noloop_flag = true}",
                            "{type = 'sequence', steps = true, noloop_flag = true}"}) {
    ref<soundable> s;
    EXPECT_TRUE(logged([&] { s = build(table); }).empty()) << table;
    ASSERT_TRUE(s) << table;
    EXPECT_TRUE(s->is_finished()) << table;
  }
}

TEST_F(Soundable, AListThatHoldsItselfStops) {
  // Each table is made first and put into its own list afterwards, since it has to exist before it
  // can be listed.
  run("loop = {type = 'union'}; loop.soundables = {loop}; seq = {type = 'sequence'}; seq.steps = {1, seq}");
  for (const char* global : {"loop", "seq"}) {
    lua_getglobal(L, global);
    ref<soundable> s;
    // Building goes down into the same table again until the depth limit refuses a level. The
    // levels above skip that element, so the outermost soundable is still built, and the test asks
    // only that the refusal is among the lines.
    const std::vector<std::string> lines = logged([&] { s = generate_soundable(L); });
    lua_pop(L, 1);
    EXPECT_TRUE(s) << global;
    EXPECT_TRUE(has_line(lines, "* generate soundable fatal: soundables nested too deep")) << global;
  }
}

// On update the union hands its own source down to its children, replacing what they had. From x
// 100 the pan is 0.5 + 1, held at 1; the child's own particle at x -100 would have given 0.
TEST_F(Soundable, UnionChildrenSoundFromTheUnionsSource) {
  sound("a");
  sound("b");
  ref<soundable> s = build(
      "{type = 'union', soundables = {{type = 'once', sound_name = 'a'}, "
      "{type = 'once', sound_name = 'b', pre_delay = 0.1}}}");
  soundable_union* u = dynamic_cast<soundable_union*>(s.get());
  ref<particle> elsewhere(new particle);
  elsewhere->p = {{-100, 0, 0}};
  u->children[0]->set_particle(elsewhere);
  u->position[0] = 100;  // the union has no particle: both sound from its fallback
  EXPECT_FALSE(s->is_finished());
  // This step only uses up the 0.1 s delay of b, so a sounds alone and b follows in the next
  // update.
  s->update(&listener_, 0.1);
  std::vector<heard> h = take_heard();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].name, "a");
  EXPECT_FLOAT_EQ(h[0].pan, 1.0f);
  // The union's lack of a particle is passed on as well. If the child kept its old one, that would
  // win over the position handed down.
  EXPECT_FALSE(u->children[0]->source_particle);
  s->update(&listener_, 0.1);
  h = take_heard();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].name, "b");
  EXPECT_FLOAT_EQ(h[0].pan, 1.0f);
  EXPECT_FALSE(s->is_finished());  // still sounding
  end_sounds();
  // The union is finished only now that both children have played and their samples have ended.
  EXPECT_TRUE(s->is_finished());
}

}  // namespace
