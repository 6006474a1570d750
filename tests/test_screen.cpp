#include <GL/glew.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros would clash with.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#undef None

#include <cmath>
#include <cstdlib>
#include <vector>

#include "log_capture.h"
#include "options_struct.h"
#include "outside_quit.h"
#include "screen.h"
#include "util/gl_window.h"

namespace {

TEST(Screen, ParseScreenRes) {
  struct {
    const char* text;
    int width, height;
  } cases[] = {
      {"Auto", 0, 0},   {"1024x768", 1024, 768}, {"1024", 0, 0},
      {"x600", 0, 600}, {"800x", 800, 0},        {"", 0, 0},
      {"auto", 0, 0},   {" 640x 480", 640, 480}, {"+12x-3", 12, -3},
      {"7ax9b", 7, 9},  {"1x2x3", 1, 2},         {"99999999999x1", 2147483647, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_screen_res(c.text), std::make_pair(c.width, c.height)) << "``" << c.text << "''";
  }
}

TEST(Screen, LetterboxKeepsThePictureBetween4To3And16To9) {
  struct {
    int window_width, window_height;
    int x, y, width, height;
    double scale;
    int ui_width, ui_height;
  } cases[] = {
      {1920, 1080, 0, 0, 1920, 1080, 1.8, 1066, 600},    // 16:9
      {2560, 1080, 320, 0, 1920, 1080, 1.8, 1066, 600},  // wider: bars left and right
      {1366, 768, 0, 0, 1365, 768, 1.28, 1066, 600},     // just wider: one spare column
      {1024, 768, 0, 0, 1024, 768, 1.28, 800, 600},      // 4:3
      {1280, 1024, 0, 32, 1280, 960, 1.6, 800, 600},     // taller: bars top and bottom
      {800, 600, 0, 0, 800, 600, 1.0, 800, 600},        {1280, 720, 0, 0, 1280, 720, 1.2, 1066, 600},
      {600, 1000, 0, 275, 600, 450, 0.75, 800, 600},
      // A window of a pixel, or one pixel wide or high, or none: a viewport
      // of one pixel, never of none, and a scale above 0.
      {1, 1, 0, 0, 1, 1, 1 / 800.0, 800, 800},
      {1, 1000, 0, 499, 1, 1, 1 / 800.0, 800, 800},
      {1000, 1, 499, 0, 1, 1, 1 / 800.0, 800, 800},
      {0, 0, 0, 0, 1, 1, 1 / 800.0, 800, 800},
      {-5, -5, 0, 0, 1, 1, 1 / 800.0, 800, 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window_width << "x" << c.window_height);
    screen_layout l = letterbox(c.window_width, c.window_height);
    EXPECT_EQ(l.view_x, c.x);
    EXPECT_EQ(l.view_y, c.y);
    EXPECT_EQ(l.view_width, c.width);
    EXPECT_EQ(l.view_height, c.height);
    EXPECT_DOUBLE_EQ(l.ui_scale, c.scale);
    EXPECT_EQ(l.ui_width, c.ui_width);
    EXPECT_EQ(l.ui_height, c.ui_height);
  }
}

// A full-screen window without a window manager keeps the size it was made
// with: only the part of it on the screen is seen.
TEST(Screen, TheVisiblePartIsTheWindowWithinTheScreen) {
  const struct {
    int width, height, x, y, screen_width, screen_height;
    int vx, vy, vw, vh;
  } cases[] = {
      {1280, 720, 0, 0, 1280, 1024, 0, 0, 1280, 720},      // smaller than the screen: all of it
      {1280, 1024, 0, 0, 1280, 720, 0, 0, 1280, 720},      // taller: its top
      {1280, 720, -100, -20, 1280, 720, 100, 20, 1180, 700},  // partly off the top left
      {800, 600, 1000, 0, 1280, 720, 0, 0, 280, 600},      // partly off the right
      {800, 600, 2000, 0, 1280, 720, 0, 0, 800, 600},      // off the screen: all of it, as if seen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
    screen_rect r = visible_part(c.width, c.height, c.x, c.y, c.screen_width, c.screen_height);
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{c.vx, c.vy, c.vw, c.vh}));
  }
}

TEST(Screen, ClearColorIsStoredOnly) {
  screen_set_clear_color(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(screen_get_clear_color(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
}

// A real window with a GL context: on the test display (Xvfb in CI), or on
// SDL's offscreen driver where there is no display. screen_open makes them.
class ScreenWindow : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    options_instance = &options_;
  }
  void TearDown() override {
    close_window();
    options_instance = nullptr;
  }
  static void close_window() {
    if (screen_gl_context) SDL_GL_DeleteContext(screen_gl_context);
    if (screen_window) SDL_DestroyWindow(screen_window);
    screen_gl_context = nullptr;
    screen_window = nullptr;
  }
  options_struct options_;
};

TEST_F(ScreenWindow, OpensWithTheGameGlDefaults) {
  options_.vsync_type = 2;
  log_capture capture;
  ASSERT_EQ(screen_open(3, 1024, 768, false), 0);
  std::string log = capture.text();
  EXPECT_NE(log.find("- screen open: display 3 1024x768, is fullscreen? 0\n"), std::string::npos);
  EXPECT_NE(log.find("- screen open: setting swap interval for vsync disabled\n"), std::string::npos);

  EXPECT_EQ(window_width, 1024);
  EXPECT_EQ(window_height, 768);
  EXPECT_EQ(view_width, 1024);
  EXPECT_EQ(ui_width, 800);
  EXPECT_EQ(screen_get_clear_color(), (std::array<float, 4>{0.4f, 0.6f, 1.0f, 1.0f}));

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 1024);
  EXPECT_EQ(viewport[3], 768);
  GLint value = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &value);
  EXPECT_EQ(value, GL_GREATER);
  glGetIntegerv(GL_BLEND_SRC, &value);
  EXPECT_EQ(value, GL_SRC_ALPHA);
  glGetIntegerv(GL_BLEND_DST, &value);
  EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &value);
  EXPECT_EQ(value, GL_TRUE);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  EXPECT_EQ(bits, 8);

  // The projection: 50 degrees of vertical view at the viewport's aspect, near
  // 1, far 100 (GL keeps single precision).
  GLdouble p[16];
  glGetDoublev(GL_PROJECTION_MATRIX, p);
  double f = 1.0 / std::tan(25.0 * M_PI / 180.0);
  EXPECT_NEAR(p[5], f, 1e-6);
  EXPECT_NEAR(p[0], f / (1024.0 / 768.0), 1e-6);
  EXPECT_NEAR(p[10], -101.0 / 99.0, 1e-6);
  EXPECT_NEAR(p[14], -200.0 / 99.0, 1e-6);
  // GLEW has loaded the multitexture entry point the render state needs.
  EXPECT_NE(glActiveTexture, nullptr);

  swap_pending = true;
  swap_window_deferred();
  EXPECT_FALSE(swap_pending);
  swap_window_deferred();  // nothing pending: nothing happens
}

TEST_F(ScreenWindow, ZeroSizeOpensTheDefaultWindow) {
  log_capture capture;
  ASSERT_EQ(screen_open(0, 0, 600, false), 0);
  std::string log = capture.text();
  EXPECT_NE(log.find("- screen open: 0 for screen w or h, setting to default windowed resolution 1280x720\n"),
            std::string::npos);
  EXPECT_EQ(window_width, 1280);
  EXPECT_EQ(window_height, 720);
  EXPECT_EQ(ui_height, 600);
}

// The aspect logged is the window's; the viewport inside it keeps 4:3.
TEST_F(ScreenWindow, TheTrueAspectIsTheWindows) {
  log_capture capture;
  ASSERT_EQ(screen_open(0, 1280, 1024, false), 0);
  EXPECT_NE(capture.text().find("- screen open: true aspect 1.25\n"), std::string::npos);
  EXPECT_EQ(view_height, 960);
}

// A window of a pixel (asked for, or shrunk to it from outside): the view
// keeps a pixel and the UI its size, where a zero height used to be divided by.
TEST_F(ScreenWindow, AWindowOfOnePixelKeepsAViewOfOne) {
  log_capture capture;
  ASSERT_EQ(screen_open(0, -5, -5, false), 0);
  std::string log = capture.take();
  EXPECT_NE(log.find("- screen: window 1x1, view 1x1 at 0,0, ui 800x800\n"), std::string::npos) << log;
  SDL_SetWindowSize(screen_window, 300, 1);
  screen_resized();
  log = capture.take();
  EXPECT_NE(log.find("- screen: window 300x1, view 1x1 at 149,0, ui 800x800\n"), std::string::npos) << log;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ((std::vector<int>{viewport[0], viewport[1], viewport[2], viewport[3]}), (std::vector<int>{149, 0, 1, 1}));
}

// The game quits SDL after GL at shutdown; the driver must outlive that, or
// its own blocks show as leaks of an unknown module at exit.
TEST_F(ScreenWindow, TheGlDriverOutlivesTheWindowAndSdlQuit) {
  ASSERT_EQ(screen_open(0, 320, 240, false), 0);
  ASSERT_TRUE(gl_driver_mapped());
  close_window();
  SDL_Quit();
  EXPECT_TRUE(gl_driver_mapped());
}

// With no window manager anyone may destroy the window. The GL driver then
// measures it and fails; it must find the size the window had, not what its
// own unset variables hold, or it draws out of its buffers' bounds.
TEST_F(ScreenWindow, AWindowDestroyedFromOutsideKeepsItsSizeForTheDriver) {
  // Only a run with no display at all has no X11 window to destroy.
  const char* named = std::getenv("DISPLAY");
  if (!named || !*named) GTEST_SKIP() << "DISPLAY is not set";
  ASSERT_EQ(screen_open(0, 320, 240, false), 0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(screen_window, &info)) << SDL_GetError();
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11) << "DISPLAY ``" << named << "'' is set, but the window is on SDL's "
                                           << SDL_GetCurrentVideoDriver() << " driver";
  // The driver calls what the process's global scope gives.
  using measure = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  const measure driver_measure = reinterpret_cast<measure>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
  ASSERT_NE(driver_measure, nullptr);
  Display* display = info.info.x11.display;
  const Window window = info.info.x11.window;
  Window root = 0;
  int x = -1, y = -1;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ASSERT_NE(driver_measure(display, window, &root, &x, &y, &width, &height, &border, &depth), 0);
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 240u);

  Display* outsider = XOpenDisplay(DisplayString(display));
  ASSERT_NE(outsider, nullptr);
  XDestroyWindow(outsider, window);
  XCloseDisplay(outsider);
  log_capture capture;
  width = height = 7777;
  EXPECT_EQ(driver_measure(display, window, &root, &x, &y, &width, &height, &border, &depth), 0);
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 240u);
  EXPECT_NE(capture.text().find("! screen warning: the window is gone (X error 9); taking it as a quit request\n"),
            std::string::npos)
      << capture.text();
  // The driver's own measure, at the first drawing after a swap.
  swap_pending = true;
  swap_window_deferred();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  GlWindow::fill_viewport();
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  queue_outside_quit_request();
  EXPECT_TRUE(SDL_HasEvent(SDL_QUIT));
  SDL_FlushEvent(SDL_QUIT);
  screen_release_lost_window();
}

}  // namespace
