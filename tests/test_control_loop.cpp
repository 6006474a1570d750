/*
 * Checks the main loop: the pure helpers that split a frame's time and flip a screenshot, then
 * control_loop itself with a scripted clock and a play mode that records its calls. A frame first
 * carries out a pending reset, then updates the current mode in steps, renders it, and hands it
 * the queued SDL events. run() repeats frames until a quit or a serious error stops it. The tests
 * run one frame first, because its reset creates the mode and the world they work with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "control_loop.h"
#include "game.h"
#include "game_rn.h"
#include "log_capture.h"
#include "play.h"
#include "play_title.h"
#include "playcontroller_live.h"
#include "screen.h"
#include "shell_flags.h"
#include "soundable_group.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/gl_window.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/png_codec.h"
#include "world.h"

namespace {

// The frame time is scaled by 0.75 and, in the plain cases, divided by floor(scaled / 0.05 + 1):
// 0.068 gives 0.051 and two steps of 0.0255. At most three steps are run and the remaining time is
// dropped: 0.4 gives 0.3, cut into sevenths, of which three are used. With goslow the whole 0.3 is
// one step. For 1e300 the divisor is far beyond the range of an int, yet the count must still be
// 3.
TEST(FrameSteps, SplitTheScaledFrameTime) {
  const struct {
    double dt;
    bool zero, goslow;
    int count;
    double step;
  } cases[] = {
      {0.016, false, false, 1, 0.012}, {0.068, false, false, 2, 0.0255},
      {0.1, false, false, 2, 0.0375},  {0.2, false, false, 3, 0.0375},
      {0.4, false, false, 3, 0.3 / 7}, {0.0, false, false, 1, 0.0},
      {0.4, true, false, 1, 0.0},      {0.4, false, true, 1, 0.3},
      {0.4, true, true, 1, 0.0},       {1e300, false, false, 3, 0.75e300 / std::floor(0.75e300 / 0.05 + 1)},
  };
  for (const auto& c : cases) {
    frame_steps plan = plan_frame_steps(c.dt, c.zero, c.goslow);
    EXPECT_EQ(plan.count, c.count) << c.dt << " " << c.zero << c.goslow;
    EXPECT_NEAR(plan.step, c.step, 1e-12) << c.dt << " " << c.zero << c.goslow;
  }
  // A negative or NaN time gives no step at all, unlike 0.0, which still gives one step of length
  // zero.
  EXPECT_EQ(plan_frame_steps(-1.0, false, false).count, 0);
  EXPECT_EQ(plan_frame_steps(std::nan(""), false, false).count, 0);
}

TEST(ScreenshotPixels, TopRowFirstWithOpaqueAlpha) {
  // Two rows of five pixels: 15 bytes a row, no padding between them.
  std::vector<unsigned char> rgb(5 * 2 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i);
  // Red goes into the low byte of a word, then green, blue and an alpha of 255: bytes 0f 10 11
  // become 0xff11100f. The rows swap places, while the pixels within a row keep their order.
  std::vector<uint32_t> pixels = screenshot_pixels(rgb.data(), 5, 2);
  ASSERT_EQ(pixels.size(), 10u);
  EXPECT_EQ(pixels[0], 0xff11100fu);  // the bottom row's first pixel (bytes 15..17) comes first
  EXPECT_EQ(pixels[4], 0xff1d1c1bu);
  EXPECT_EQ(pixels[5], 0xff020100u);
  EXPECT_EQ(pixels[9], 0xff0e0d0cu);
}

// The calls a mode received, as text.
struct recording_mode : play {
  std::string calls;
  // Optional hooks, run after the call has been recorded. Without on_event an event is reported as
  // not handled.
  std::function<void(recording_mode&)> on_update;
  std::function<bool(const SDL_Event*)> on_event;
  std::function<void()> on_render;
  void open() override { calls += "open "; }
  void close() override { calls += "close "; }
  void update(double dt) override {
    calls += "update " + std::to_string(dt) + " ";
    if (on_update) on_update(*this);
  }
  bool handle_event(const SDL_Event* e) override {
    calls += "event " + std::to_string(e->type) + " ";
    return on_event ? on_event(e) : false;
  }
  void render() override {
    calls += "render ";
    if (on_render) on_render();
  }
};

// Set when the first frame's reset makes the play modes, so a test has to run a frame before it
// uses this. The test does not own the mode.
recording_mode* title;
play* make_title() { return title = new recording_mode; }

// Frame times from a list; events from SDL's real queue.
class scripted_controller : public playcontroller_live {
 public:
  std::deque<double> times;
  // Once the list is used up a frame lasts 0.016 s, which the loop scales by 0.75. That is the
  // "update 0.012000" in the expected texts.
  double wait_frame() override {
    if (times.empty()) return 0.016;
    double dt = times.front();
    times.pop_front();
    return dt;
  }
};

// Puts a scripted clock, a recording title mode and a loader in an empty folder in place of the
// game's globals, and takes them out again afterwards.
class ControlLoop : public GlWindow {
 protected:
  void SetUp() override {
    GlWindow::SetUp();
    if (HasFatalFailure()) return;
    screen_window = window_;
    saved_makers_ = playmode_maker;
    playmode_maker = {nullptr, make_title, nullptr};
    playcontroller_instance = &controller_;
    L = luaL_newstate();
    if (!game::RN) game::init_RN();
    {
      // The reset's world and the title's sky load their images through it; none are there.
      log_capture quiet;
      loader_.set_transparent(true);
      loader_.add_glob("data.glob");
    }
    loader_instance = &loader_;
    soundable_group::registry_init();
    quit_flag = io_failure_flag = false;
    // Makes the first frame of a test do the full reset that builds the play modes and the world.
    reset_flag = true;
    reload_flag = zero_step_flag = goslow_flag = dump_screenshots_flag = false;
    // Window-manager chatter would mix with the events a test pushes.
    SDL_EventState(SDL_WINDOWEVENT, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    // SDL_FlushEvents drops only what is already in the queue, so pending system events are pumped
    // in first.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    screen_gl_context = nullptr;
    ui_scale = saved_ui_scale_;
    ui_width = saved_ui_width_;
    ui_height = saved_ui_height_;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_EventState(SDL_WINDOWEVENT, SDL_ENABLE);
    SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
    // The modes and the world go while the loader, the sound registry, the Lua state and the GL
    // context still exist, so their destructors can still use them. The base class takes the
    // window down last.
    free_playmodes();
    delete cur_world;
    cur_world = nullptr;
    loader_instance = nullptr;
    soundable_group::registry_close();
    playmode_maker = saved_makers_;
    playcontroller_instance = nullptr;
    if (L) lua_close(L);
    quit_flag = io_failure_flag = reset_flag = dump_screenshots_flag = false;
    screen_window = nullptr;
    GlWindow::TearDown();
  }
  static void push_key(SDL_Scancode code, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.keysym.scancode = code;
    // SDL copies the event into its queue, so the local one may go out of scope.
    SDL_PushEvent(&e);
  }
  static void push_quit() {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  // The title's first event switches to the build mode.
  static void switch_mode_on_event() {
    title->on_event = [](const SDL_Event*) {
      // The switch happens inside the handler, while the loop is still working through the queue,
      // so the events behind it belong to a mode that is gone.
      switch_playmode(playmode_build);
      return true;
    };
  }
  // Makes the window 128 x 48, dropping what the window system says of it;
  // the screen is fitted with the test's GL context until the test ends.
  void resize_window() {
    screen_gl_context = context_;
    SDL_SetWindowSize(window_, 128, 48);
    SDL_EventState(SDL_WINDOWEVENT, SDL_ENABLE);
    // Whatever the window system reports is pumped in and thrown away, so the resize the loop sees
    // is the one from push_resize().
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // The event that tells the game of it.
  void push_resize() {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = SDL_GetWindowID(window_);
    SDL_PushEvent(&e);
  }
  // The order of these members matters. The working folder is changed before SetUp looks for
  // data.glob by its relative name, and on destruction it is left again before the temporary
  // folder goes.
  temp_folder loader_folder_;
  scoped_working_folder in_loader_folder_{loader_folder_.path()};
  loader loader_;
  scripted_controller controller_;
  playmode_makers saved_makers_;
  // A resized window changes them.
  const double saved_ui_scale_ = ui_scale;
  const int saved_ui_width_ = ui_width, saved_ui_height_ = ui_height;
  lua_State* L = nullptr;
};

TEST_F(ControlLoop, FirstFrameResetsThenStepsDrawsAndShows) {
  log_capture log;
  control_loop loop;
  // The first frame scales 0.1 to 0.075 and splits it into two steps of 0.0375. The second takes
  // the 0.2, but zero_step_flag turns it into one step of 0 and is then cleared. The third finds
  // the list empty and gets 0.016.
  controller_.times = {0.1, 0.2};
  zero_step_flag = false;
  loop.frame(L);
  EXPECT_FALSE(reset_flag);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(get_playmode(), title);
  EXPECT_EQ(title->calls, "open update 0.037500 update 0.037500 render ");
  EXPECT_TRUE(swap_pending);
  const std::string text = log.text();
  const char* in_order[] = {"- main: reset flag set, initializing game and so forth\n",
                            "- main: shutting down music\n",
                            "- main: closing existing world\n",
                            "- main: initializing ui\n",
                            "- main: initializing play modes\n",
                            "- main: initializing world\n"};
  size_t at = 0;
  for (const char* line : in_order) {
    // The search starts where the previous line was found, so the lines have to appear in this
    // order.
    size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << text;
    at = found;
  }

  ASSERT_NE(cur_world, nullptr);
  EXPECT_NE(cur_world->sky.get(), nullptr);

  // A reset asked for during a frame replaces the world at the top of the next.
  cur_world->daytime_rate = 99;
  reset_flag = true;
  title->calls.clear();
  zero_step_flag = true;
  loop.frame(L);
  ASSERT_NE(cur_world, nullptr);
  // A new world starts at 1.0, so 99 would mean that the old one survived. Comparing pointers
  // would prove little, as the new world may get the same address.
  EXPECT_EQ(cur_world->daytime_rate, 1.0);
  EXPECT_EQ(title->calls, "update 0.000000 render ");
  EXPECT_FALSE(zero_step_flag);
  title->calls.clear();
  loop.frame(L);
  EXPECT_EQ(title->calls, "update 0.012000 render ");
}

TEST_F(ControlLoop, NoCurrentModeStillPollsForQuit) {
  control_loop loop;
  loop.frame(L);
  switch_playmode(playmode_none);
  title->calls.clear();
  push_key(SDL_SCANCODE_A);
  push_quit();
  // With no mode to handle it, the key still has to be taken off the queue, or the quit behind it
  // would not be reached and run() would not return.
  loop.run(L);
  EXPECT_TRUE(quit_flag);
  EXPECT_EQ(title->calls, "");
  // Given a null buffer SDL_PeepEvents just counts the matching events, so 0 means the queue is
  // empty.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

TEST_F(ControlLoop, QuitEventFinishesTheFrame) {
  control_loop loop;
  loop.frame(L);
  title->calls.clear();
  push_quit();
  push_key(SDL_SCANCODE_A);
  push_key(SDL_SCANCODE_B);
  log_capture log;
  loop.run(L);  // one frame: the loop ends at the top of the next
  EXPECT_TRUE(quit_flag);
  // 768 is SDL_KEYDOWN. Both keys queued behind the quit still reach the mode, since the quit only
  // sets a flag that ends the loop after the frame.
  EXPECT_EQ(title->calls, "update 0.012000 render event 768 event 768 ");
  EXPECT_NE(log.text().find("- main: got sdl quit command, exiting...\n"), std::string::npos);
}

// The window changed size: viewport, letterbox and UI follow the window's
// real size, and the mode still sees the event.
TEST_F(ControlLoop, AResizedWindowIsFittedAgain) {
  control_loop loop;
  loop.frame(L);
  title->calls.clear();
  resize_window();
  push_resize();
  loop.frame(L);
  // 512 is SDL_WINDOWEVENT.
  EXPECT_NE(title->calls.find("event 512 "), std::string::npos) << title->calls;
  EXPECT_EQ(window_width, 128);
  EXPECT_EQ(window_height, 48);
  // Wider than 16:9: bars left and right.
  EXPECT_EQ(view_width, 85);
  // 48 * 16 / 9 is 85.3, cut to 85. That leaves 43 columns for the bars, and half of them, cut to
  // 21, lies on the left.
  EXPECT_EQ(view_x, 21);
  EXPECT_EQ(view_height, 48);
  EXPECT_EQ(ui_height, 600);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{21, 0, 85, 48}));
}

TEST_F(ControlLoop, EventsBehindAModeChangeAreEaten) {
  control_loop loop;
  loop.frame(L);
  title->calls.clear();
  switch_mode_on_event();
  // The first key triggers the switch and is the one event the title sees; the other five are
  // eaten.
  for (int i = 0; i < 6; ++i) push_key(SDL_SCANCODE_A);
  log_capture log;
  loop.frame(L);
  EXPECT_EQ(title->calls, "update 0.012000 render event 768 close ");
  EXPECT_NE(log.text().find("- main: ate 5 because of playmode change\n"), std::string::npos) << log.text();
  EXPECT_EQ(get_playmode(), build_mode);
}

// What the shell itself acts on is not the gone mode's input: a quit behind
// the change still ends the game, and a window that changed size is still
// fitted. Only the input is eaten and counted.
TEST_F(ControlLoop, AQuitBehindAModeChangeIsKept) {
  control_loop loop;
  loop.frame(L);
  title->calls.clear();
  switch_mode_on_event();
  resize_window();
  // This key triggers the switch. Of the four events behind it the resize and the quit are acted
  // on by the loop, and the two key events, one down and one up, are the 2 in the log. None of the
  // four reaches the title.
  push_key(SDL_SCANCODE_DOWN);
  push_key(SDL_SCANCODE_A);
  push_resize();
  push_quit();
  push_key(SDL_SCANCODE_B, SDL_KEYUP);
  log_capture log;
  loop.frame(L);
  EXPECT_TRUE(quit_flag);
  EXPECT_EQ(title->calls, "update 0.012000 render event 768 close ");
  const std::string text = log.text();
  EXPECT_NE(text.find("- main: got sdl quit command, exiting...\n"), std::string::npos) << text;
  EXPECT_NE(text.find("- main: ate 2 because of playmode change\n"), std::string::npos) << text;
  EXPECT_EQ(window_width, 128);
  EXPECT_EQ(view_width, 85);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

TEST_F(ControlLoop, ReloadHandsTheSlotToTheTitleScripts) {
  playmode_maker.title = make_play_title;
  ui_width = ui_height = size;
  luaL_openlibs(L);
  luaL_dostring(L,
                "title_ui = {open = function() opened = (opened or 0) + 1 end,"
                " update = function() end, continue = function(n) continued = n end}");
  control_loop loop;
  loop.frame(L);
  reset_flag = reload_flag = true;
  // The script's continue() receives the slot one higher, so 1 arrives as 2.
  reload_saveslot = 1;
  log_capture log;
  loop.frame(L);
  EXPECT_FALSE(reload_flag);
  EXPECT_NE(log.text().find("- main: reload flag is set, reloading last saveslot 1\n"), std::string::npos);
  lua_getglobal(L, "continued");
  EXPECT_EQ(lua_tointeger(L, -1), 2);
  lua_getglobal(L, "opened");
  EXPECT_EQ(lua_tointeger(L, -1), 1);  // the title stayed current: no second open
  lua_pop(L, 2);
}

TEST_F(ControlLoop, AFailedReadEndsTheLoopAfterItsFrame) {
  control_loop loop;
  loop.frame(L);
  int frames = 0;
  title->on_update = [&](recording_mode&) {
    // The error is recorded in the middle of the second update. That frame still renders, and the
    // loop stops before a third.
    if (++frames == 2) record_serious_error("unable to read/uncompress block for data/x.png");
  };
  title->calls.clear();
  log_capture log;
  loop.run(L);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(title->calls, "update 0.012000 render update 0.012000 render ");
  EXPECT_EQ(get_serious_error_message(), "unable to read/uncompress block for data/x.png");
}

class Screenshots : public ControlLoop {
 protected:
  void SetUp() override {
    ControlLoop::SetUp();
    if (HasFatalFailure()) return;
    screenshot_counter = 1000000;
    // Has to come after the base SetUp, which clears this flag.
    dump_screenshots_flag = true;
  }
  void TearDown() override {
    view_x = view_y = 0;
    view_width = view_height = size;
    ControlLoop::TearDown();
  }
  // What the PNG holds, as RGBA words; empty when it cannot be read.
  static std::vector<uint32_t> read_png(const std::string& path, int& w, int& h) {
    std::string bytes = read_file_into_string(path);
    unsigned char* pixels = nullptr;
    // The decoder allocates the pixels, so they are copied out and freed below. On failure the
    // caller gets an empty vector and has to check the size before indexing.
    if (bytes.empty() || load_png_from_memory_raw_rgba32(bytes.data(), bytes.size(), &pixels, &w, &h) != 0) return {};
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    std::memcpy(out.data(), pixels, out.size() * 4);
    std::free(pixels);
    return out;
  }
  // Entered after the base class's folder and left before it, so the relative build/screenshots/
  // paths lead into this one.
  temp_folder tmp_;
  scoped_working_folder working_{tmp_.path()};
};

// A letterboxed frame: bars red, the picture green with a blue top row and a
// white last column, so a capture from the window's corner would show.
void draw_letterboxed_frame() {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  auto fill = [](int x, int y, int w, int h, float r, float g, float b) {
    glScissor(x, y, w, h);
    // An alpha of 0.5 would show in the PNG if the capture kept the framebuffer's alpha; the
    // expected colours all have ff.
    glClearColor(r, g, b, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  fill(0, 0, GlWindow::size, GlWindow::size, 1, 0, 0);
  fill(view_x, view_y, view_width, view_height, 0, 1, 0);
  fill(view_x, view_y + view_height - 1, view_width, 1, 0, 0, 1);
  // GL counts rows from the bottom, so stopping one row short keeps the top right corner blue.
  // Later fills paint over earlier ones, so their order matters.
  fill(view_x + view_width - 1, view_y, 1, view_height - 1, 1, 1, 1);
  glDisable(GL_SCISSOR_TEST);
}

TEST_F(Screenshots, FirstAfterTwentySecondsThenEveryFifteenToTwenty) {
  // Taking a screenshot does not create this folder; the last test shows the result when it is
  // missing.
  mkdir_recurse("build/screenshots/");
  view_x = 9;
  view_y = 2;
  view_width = 45;  // 135 bytes a row: not a multiple of 4
  view_height = 60;
  control_loop loop;
  loop.frame(L);
  title->on_render = draw_letterboxed_frame;
  // The timer counts unscaled frame time. With the first frame it stands at 19.016 after these,
  // short of 20, and the next second brings it to 20.016.
  controller_.times.assign(19, 1.0);
  for (int i = 0; i < 19; ++i) loop.frame(L);  // 20 s, counting the first frame's 0.016 s
  EXPECT_FALSE(path_exists("build/screenshots/frame1000000.png"));
  controller_.times = {1.0};
  log_capture log;
  loop.frame(L);
  EXPECT_EQ(log.text(), "- saving screenshot to: build/screenshots/frame1000000.png\n");
  EXPECT_GE(loop.screenshot_timer, 15.0);
  EXPECT_LE(loop.screenshot_timer, 25.0);
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = read_png("build/screenshots/frame1000000.png", w, h);
  ASSERT_EQ(w, 45);
  ASSERT_EQ(h, 60);
  // Red is the low byte of a word, so blue is 0xffff0000 and not 0xff0000ff.
  const uint32_t green = 0xff00ff00u, blue = 0xffff0000u, white = 0xffffffffu;
  for (int x = 0; x < w - 1; ++x) EXPECT_EQ(pixels[x], blue) << x;
  for (int y = 1; y < h; ++y) {
    EXPECT_EQ(pixels[y * w], green) << y;
    EXPECT_EQ(pixels[y * w + w / 2], green) << y;
    EXPECT_EQ(pixels[y * w + w - 1], white) << y;
  }
  // The next screenshot is due after 15 to 25 s, so 26 s bring exactly one more; a third would
  // need at least 30.
  controller_.times.assign(26, 1.0);
  for (int i = 0; i < 26; ++i) loop.frame(L);
  EXPECT_TRUE(path_exists("build/screenshots/frame1000001.png"));
  EXPECT_EQ(screenshot_counter, 1000002);
}

TEST_F(Screenshots, AMissingFolderIsReportedAndTheCounterAdvances) {
  log_capture log;
  take_screenshot();
  take_screenshot();
  EXPECT_EQ(screenshot_counter, 1000002);
  // The messages checked are those of the second call. Its number shows that the counter moved on
  // although the first file could not be written either.
  const std::string text = log.text();
  EXPECT_NE(text.find("- saving screenshot to: build/screenshots/frame1000001.png\n"), std::string::npos);
  EXPECT_NE(text.find("* save png file: could not open ``build/screenshots/frame1000001.png'' for writing\n"),
            std::string::npos)
      << text;
}

}  // namespace
