// The sway soundable: loudness from the push, sounding at reversals, the
// group it plays through.
#include <gtest/gtest.h>

#include "soundable_fixture.h"
#include "soundable_sway.h"

namespace {

// The tests drive a soundable through the body's sway_f: they set the push, call update by hand
// and read what was played.
class SoundableSway : public soundable_test {
 protected:
  void SetUp() override {
    soundable_test::SetUp();
    sound("leaf");
    // The last argument is the gap the group keeps between sounds; 0 lets one follow another at
    // once.
    soundable_group::registry_add("sway", 20, 0.0f);
    body_ = ref<particle>(new particle);
  }
  soundable_sway* make(const std::string& keys = "") {
    // keys is pasted into the Lua table after noise_factor, so it has to start with a comma. made_
    // owns the result, and the returned pointer is good only until the next make.
    made_ = build("{type = 'sway', sound_name = 'leaf', noise_factor = 0" + keys + "}");
    made_->set_particle(body_);
    return dynamic_cast<soundable_sway*>(made_.get());
  }
  ref<particle> body_;
  ref<soundable> made_;
};

TEST_F(SoundableSway, AsLoudAsThePush) {
  // With mass and volume_factor left alone the volume is the push over 100, capped at 1: 50 gives
  // 0.5 and 150 gives 1. At 2.5 there is still silence, at 2.6 a sound of 0.026.
  struct row {
    double push;
    std::vector<float> volumes;  // of the first update's sound, if any
  };
  const row rows[] = {{0, {}}, {2.5, {}}, {2.6, {0.026f}}, {50, {0.5f}}, {150, {1.0f}}};
  for (const row& r : rows) {
    soundable_sway* s = make();
    body_->sway_f = {{0, r.push, 0}};
    s->update(&listener_, 0.05);
    std::vector<float> volumes;
    for (const heard& h : take_heard()) {
      volumes.push_back(h.volume);
      EXPECT_EQ(h.name, "leaf");
      EXPECT_GE(h.rate, 1.0f);
      EXPECT_LE(h.rate, 1.1f);
    }
    ASSERT_EQ(volumes.size(), r.volumes.size()) << r.push;
    for (size_t i = 0; i < volumes.size(); ++i) EXPECT_NEAR(volumes[i], r.volumes[i], 1e-6) << r.push;
    EXPECT_EQ(s->sounding, !r.volumes.empty()) << r.push;
    end_sounds();
  }
  // Heavier points feel the same push less.
  make(", mass = 4, volume_factor = 2");
  // Mass divides the push and volume_factor multiplies the loudness: 100 / 4 * 2 / 100 is 0.5.
  body_->sway_f = {{0, 100, 0}};
  made_->update(&listener_, 0.05);
  const std::vector<heard> h = take_heard();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_FLOAT_EQ(h[0].volume, 0.5f);
}

TEST_F(SoundableSway, ASteadyPushSoundsAgainOnlyWhenTheSwingReverses) {
  soundable_sway* s = make();
  body_->sway_f = {{30, 0, 0}};
  int sounds = 0, reversals = 0;
  for (int i = 1; i <= 60; ++i) {
    // A negative product of the velocities before and after an update means a change of sign. The
    // first update starts from rest, so its product is 0 and it is counted apart.
    const double before = s->sway.velocity[0];
    s->update(&listener_, 0.05);
    const bool reversed = before * s->sway.velocity[0] < 0;
    const size_t heard_now = take_heard().size();
    EXPECT_EQ(heard_now, (i == 1 || reversed) ? 1u : 0u) << "update " << i;
    sounds += static_cast<int>(heard_now);
    reversals += reversed;
    end_sounds();
  }
  EXPECT_GE(reversals, 1);  // the spring pulls it back past its lean
  EXPECT_EQ(sounds, reversals + 1);
}

TEST_F(SoundableSway, WithoutItsGroupOrItsBodyNothingSounds) {
  soundable_sway* s = make(", variation = 0");
  // This leaves no group named sway for update to play through.
  soundable_group::registry_init();
  body_->sway_f = {{0, 50, 0}};
  std::vector<std::string> lines = logged([&] {
    s->update(&listener_, 0.05);
    s->update(&listener_, 0.05);
  });
  // The flag is set although nothing played, so only the first update tries.
  EXPECT_EQ(lines, std::vector<std::string>{"* soundable group play warning: unknown group name ``sway''"});
  EXPECT_TRUE(take_heard().empty());

  soundable_group::registry_add("sway", 1, 10.0f);
  soundable_sway* gapped = make();
  body_->sway_f = {{0, 50, 0}};
  gapped->update(&listener_, 0.05);
  EXPECT_TRUE(take_heard().empty());  // the group's gap keeps it quiet
  EXPECT_TRUE(gapped->sounding);

  // The gap is 0 again, so the silence below comes from the missing body: build, unlike make,
  // binds no particle.
  soundable_group::registry_add("sway", 20, 0.0f);
  ref<soundable> unbound = build("{type = 'sway', sound_name = 'leaf'}");
  lines = logged([&] { unbound->update(&listener_, 0.05); });
  EXPECT_EQ(lines, std::vector<std::string>{"* simulation sway update fatal: no body particle for simulation"});
  EXPECT_TRUE(take_heard().empty());
}

TEST_F(SoundableSway, VariantsAndTheSeedOfItsSwayPoint) {
  for (const char* name : {"leaf_1", "leaf_2"}) sound(name);
  soundable_sway* s = make(", variation = 2.5, seed = 7, breeze_factor = 1");
  // The fraction is dropped, leaving the two variants leaf_1 and leaf_2.
  EXPECT_EQ(s->variation, 2);
  swaysim same;
  // Sway points set up with the same seed have the same noise ring, so equality shows that the 7
  // reached the soundable's own.
  same.setup(7, 1, 1, 100, 0.9, 0, 1, 100, 0.5);
  EXPECT_EQ(s->sway.noise_ring, same.noise_ring);
  body_->sway_f = {{0, 50, 0}};
  s->update(&listener_, 0.05);
  const std::vector<std::string> names = take_names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0] == "leaf_1" || names[0] == "leaf_2") << names[0];
}

}  // namespace
