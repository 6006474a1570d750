#include <gtest/gtest.h>

#include "game_rn.h"
#include "log_capture.h"
#include "lui/ui_gl.h"
#include "play_title.h"
#include "screen.h"

namespace {

// The title mode on a real GL window, with the UI library's Lua state.
class PlayTitle : public UiGl {
 protected:
  void SetUp() override {
    UiGl::SetUp();
    if (HasFatalFailure()) return;
    if (!game::RN) game::init_RN();
    ui_width = ui_height = size;
    log_capture quiet;  // the demo's sky images are not in this folder
    title_.init(ui->L);
  }
  void TearDown() override {
    title_holder_.reset();  // its context's table goes while the Lua state is open
    ui_width = ui_height = 0;
    UiGl::TearDown();
  }
  std::unique_ptr<play_title> title_holder_ = std::make_unique<play_title>();
  play_title& title_ = *title_holder_;
};

TEST_F(PlayTitle, InitMakesTheContextAndADaylitSky) {
  EXPECT_EQ(ui->eval("type(title_dt)"), "table");
  ASSERT_TRUE(title_.sky);
  EXPECT_EQ(title_.sky->day_fraction, 0.5);
  EXPECT_EQ(title_.sky->light_direction[0], 1.0);
}

TEST_F(PlayTitle, CallsTheTitleScripts) {
  ui->run(
      "seen = '' title_ui = {open = function() seen = seen .. 'open ' end,"
      " close = function() seen = seen .. 'close ' end,"
      " update = function(dt) seen = seen .. 'update ' .. dt .. ' ' end,"
      " continue = function(n) seen = seen .. 'continue ' .. n end}");
  title_.open();
  title_.update(0.25);
  title_.close();
  title_.continue_saveslot(0);
  EXPECT_EQ(ui->eval("seen"), "open update 0.25 close continue 1");
}

TEST_F(PlayTitle, WithoutTitleScriptsTheSkyStillMovesAndDraws) {
  log_capture log;
  const double phase = title_.sky->phase;
  title_.update(0.5);
  EXPECT_NE(title_.sky->phase, phase);
  EXPECT_NE(log.text().find("* game call func fatal: couldn't find table ``title_ui''\n"), std::string::npos);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  title_.render();  // the sky's first pass clears the frame
  EXPECT_NE(pixel(size / 2, size / 2), (std::array<int, 4>{255, 0, 0, 255}));
}

}  // namespace
