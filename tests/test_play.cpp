#include <gtest/gtest.h>

#include <string>

#include "play.h"
#include "util/tracer.h"

namespace {

// Every mode call, in order, as "<mode>.<operation>".
std::string calls;

class recording_mode : public play {
 public:
  explicit recording_mode(const char* name) : name_(name) {}
  void init(lua_State*) override { calls += name_ + ".init "; }
  void open() override { calls += name_ + ".open "; }
  void close() override { calls += name_ + ".close "; }

 private:
  std::string name_;
};

play* make_explore() { return new recording_mode("explore"); }
play* make_title() { return new recording_mode("title"); }
play* make_story() { return new recording_mode("story"); }

class PlayModes : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = playmode_maker;
    // There is no maker for the build mode, so its calls never show up in the string.
    playmode_maker = {make_explore, make_title, make_story};
    calls.clear();
  }
  void TearDown() override {
    // Frees the recording modes before the saved makers return, so the next test starts with no
    // mode objects.
    free_playmodes();
    playmode_maker = saved_;
  }
  playmode_makers saved_;
};

TEST(PlayModeNames, MatchExactly) {
  const struct {
    const char* name;
    int id;
  } cases[] = {{"explore", 1}, {"build", 2}, {"title", 3}, {"story", 4}, {"Explore", 0}, {"", 0}, {"title ", 0}};
  for (const auto& c : cases) EXPECT_EQ(playmode_from_name(c.name), c.id) << c.name;
}

TEST_F(PlayModes, FirstResetMakesAllFourAndOpensTheTitle) {
  tracer::enable("all");
  int before = tracer::count("play");
  // The recording modes ignore the Lua state, so a null one will do.
  init_playmodes(nullptr);
  EXPECT_EQ(calls, "explore.init story.init title.init title.open ");
  EXPECT_EQ(cur_playmode, 3);
  EXPECT_EQ(get_playmode(), title_mode);
  // Four objects for three makers: the build mode is made as well. The max turns a negative
  // earlier count into 0.
  EXPECT_EQ(tracer::count("play"), std::max(before, 0) + 4);
  init_playmodes(nullptr);
  // The second reset replaces three modes and keeps the title, so the number of objects stays the
  // same.
  EXPECT_EQ(tracer::count("play"), std::max(before, 0) + 4);
}

TEST_F(PlayModes, ResetKeepsTheTitleAndClosesOnlyTheNewObjectOfTheCurrentMode) {
  init_playmodes(nullptr);
  play* title = title_mode;
  calls.clear();
  init_playmodes(nullptr);  // title current: no close, no open
  EXPECT_EQ(calls, "explore.init story.init ");
  EXPECT_EQ(title_mode, title);

  switch_playmode(playmode_explore);
  calls.clear();
  init_playmodes(nullptr);
  // The open explore mode is deleted unclosed; the fresh one gets the close.
  EXPECT_EQ(calls, "explore.init story.init explore.close title.open ");

  switch_playmode(playmode_story);
  calls.clear();
  init_playmodes(nullptr);
  EXPECT_EQ(calls, "explore.init story.init story.close title.open ");

  switch_playmode(playmode_build);
  calls.clear();
  init_playmodes(nullptr);
  // Compared with the cases above no close is seen, because the build mode is not a recording one.
  EXPECT_EQ(calls, "explore.init story.init title.open ");
}

TEST_F(PlayModes, SwitchClosesTheOldAndOpensTheNew) {
  init_playmodes(nullptr);
  calls.clear();
  switch_playmode(playmode_title);
  EXPECT_EQ(calls, "");
  switch_playmode(playmode_explore);
  EXPECT_EQ(calls, "title.close explore.open ");
  EXPECT_EQ(get_playmode(), explore_mode);
  calls.clear();
  switch_playmode(playmode_none);
  EXPECT_EQ(calls, "explore.close ");
  EXPECT_EQ(get_playmode(), nullptr);
  // An id without a mode is still stored as the current one; only the lookup gives null.
  switch_playmode(7);
  EXPECT_EQ(cur_playmode, 7);
  EXPECT_EQ(get_playmode(), nullptr);
  switch_playmode(playmode_build);
  EXPECT_EQ(get_playmode(), build_mode);
}

TEST_F(PlayModes, AMissingModeIsSkipped) {
  playmode_maker.explore = nullptr;
  switch_playmode(playmode_explore);  // before the first reset: nothing exists
  EXPECT_EQ(get_playmode(), nullptr);
  // The switch above has stored the explore id although nothing was there to open, so it is
  // cleared before the first reset.
  cur_playmode = 0;
  init_playmodes(nullptr);
  calls.clear();
  switch_playmode(playmode_explore);
  // The old mode is closed even though the new one does not exist and cannot be opened.
  EXPECT_EQ(calls, "title.close ");
  EXPECT_EQ(get_playmode(), nullptr);
}

TEST_F(PlayModes, FreeDeletesWithoutClosing) {
  init_playmodes(nullptr);
  calls.clear();
  free_playmodes();
  // The title was open, yet freeing it records no close.
  EXPECT_EQ(calls, "");
  EXPECT_EQ(cur_playmode, 0);
  EXPECT_EQ(explore_mode, nullptr);
  EXPECT_EQ(build_mode, nullptr);
  EXPECT_EQ(title_mode, nullptr);
  EXPECT_EQ(story_mode, nullptr);
}

}  // namespace
