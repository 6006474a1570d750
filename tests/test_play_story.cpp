// The story mode: its script calls and what stands still without them, the
// sky behind its UI on request, and its one lens effect drawn on top.
#include <gtest/gtest.h>

#include <string>

#include "play_story.h"
#include "playmode_env.h"
#include "sprite_probes.h"

namespace {

class lens_count : public lenseffect {
 public:
  explicit lens_count(probe_calls& log) : log_(log) {}
  void update(double) override { log_.add("lens update"); }
  // A red square in the middle, over whatever is there.
  void draw() override {
    log_.add("lens draw");
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 0, 0, 1);
    glRectd(-0.25, -0.25, 0.25, 0.25);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
  }

 private:
  probe_calls& log_;
};

class PlayStory : public playmode_env {
 protected:
  play_story& make(const std::string& story_table) {
    run(story_table);
    story_mode = new play_story;
    story_mode->init(L);
    return *get_story_mode();
  }
  probe_calls calls_;
};

TEST_F(PlayStory, OpenAndCloseWithoutTheScriptsSayWhatIsMissing) {
  play_story& mode = make("story = nil");
  EXPECT_EQ(eval("type(story_dt)"), "table");
  EXPECT_FALSE(mode.show_sky_flag);
  log_capture log;
  mode.open();
  mode.close();
  EXPECT_EQ(log.text(),
            "* game call func fatal: couldn't find table ``story''\n"
            "* play story open fatal: can't find story.open () in lua code\n"
            "* game call func fatal: couldn't find table ``story''\n"
            "* play story close fatal: can't find story.close () in lua code\n");
  run("story = {open = function() opened = true end, close = function() closed = true end}");
  log.take();
  mode.open();
  mode.close();
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(eval("opened and closed"), "true");
}

TEST_F(PlayStory, WithoutStoryUpdateTheSceneStandsStill) {
  play_story& mode = make("story = {}");
  mode.lenseffect = ref<lenseffect>(new lens_count(calls_));
  // A UI event queued by the scripts is delivered only by a context update.
  run("story_dt.add_element('panel', 10, 10, {type = 'none'})");
  const double phase = cur_world->sky->phase;
  {
    log_capture log;
    mode.update(0.1);
    EXPECT_EQ(log.text(), "* game call func fatal: couldn't find function ``update'' in table ``story''\n");
  }
  EXPECT_TRUE(calls_.calls.empty());
  EXPECT_EQ(cur_world->sky->phase, phase);
  EXPECT_FALSE(mode.context.find_element("panel"));

  run("story.update = function(dt) story_dt_seen = dt end");
  mode.update(0.1);
  EXPECT_EQ(eval("story_dt_seen"), "0.1");
  EXPECT_EQ(calls_.calls, (std::vector<std::string>{"lens update"}));
  EXPECT_NE(cur_world->sky->phase, phase);
  EXPECT_TRUE(mode.context.find_element("panel"));
}

TEST_F(PlayStory, TheSkyShowsBehindOnlyOnRequestAndTheLensEffectLiesOnTop) {
  // A white sky.
  env_.write_sky_images({{255, 255, 255, 255}}, {{255, 255, 255, 255}});
  remake_world();
  play_story& mode = make("story = {update = function() end}");
  mode.lenseffect = ref<lenseffect>(new lens_count(calls_));
  glClearColor(0, 0, 0, 1);
  mode.render();
  EXPECT_EQ(rgb(4, 4), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgb(32, 32), (std::array<int, 3>{255, 0, 0}));
  run("set_story_show_sky_flag(true)");
  mode.render();
  EXPECT_EQ(rgb(4, 4), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb(32, 32), (std::array<int, 3>{255, 0, 0}));

  // The UI lies over the sky, the lens effect over the UI.
  run("story_dt.add_element('cover', 64, 64, {type = 'icon', renderable = {type = 'box', color = '0000ff'}})"
      " story_dt.hang_desktop(ui.a_c, ui.f_none, 'cover')");
  mode.update(0.02);
  mode.render();
  EXPECT_EQ(rgb(4, 4), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(rgb(32, 32), (std::array<int, 3>{255, 0, 0}));

  // Without a world the lens effect is still drawn.
  world* w = cur_world;
  cur_world = nullptr;
  calls_.calls.clear();
  mode.render();
  cur_world = w;
  EXPECT_EQ(calls_.calls, (std::vector<std::string>{"lens draw"}));
}

}  // namespace
