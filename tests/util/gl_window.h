#pragma once
// The one fixture of every test that opens a GL window. SDL's video starts
// with the first such test and is never shut down by it, and the GL driver
// is pinned as soon as a context exists: a driver unloaded before exit (by
// SDL_Quit, or on EGL by closing the last GL window) leaves its own blocks
// to the leak checker as leaks of an unknown module.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "screen.h"
#include "util/gl_driver.h"

// For tests whose code under test makes the window and context itself
// (screen_open, which pins the driver on its own).
class GlTest : public testing::Test {
 public:
  // A DRI driver is mapped into this process.
  static bool gl_driver_mapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
      if (line.size() >= 7 && line.compare(line.size() - 7, 7, "_dri.so") == 0) return true;
    return false;
  }

 protected:
  void SetUp() override {
    // Once for the process; again only if a test in between quit SDL.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // A display that was named but not had would leave the tests on a
    // driver without X11 windows, passing where they should have been seen.
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
      const std::string why = missing_display_reason();
      ASSERT_TRUE(why.empty()) << why << ", and SDL's video runs on its " << SDL_GetCurrentVideoDriver()
                               << " driver, which makes no X11 windows";
    }
  }
};

// A small hidden window with a current GL context, fresh for every test.
class GlWindow : public GlTest {
 public:
  static constexpr int size = 64;

  static std::array<int, 4> pixel(int x, int y) {
    unsigned char p[4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
  }
  static GLint level_parameter(int level, GLenum name) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
  }
  static GLint texture_parameter(GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
  }
  // A quad over the whole viewport in normalised device coordinates.
  static void fill_viewport() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }

 protected:
  void SetUp() override { open_window(size, size); }

  // A window of another size, for a fixture whose SetUp calls this instead.
  void open_window(int width, int height) {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    ASSERT_GT(keep_gl_driver_loaded(), 0) << "no DRI driver behind the context";
    // On an EGL context GLEW reports the missing GLX display after loading every entry point.
    const GLenum status = glewInit();
    ASSERT_TRUE(status == GLEW_OK || status == 4) << status;
    window_width = view_width = width;
    window_height = view_height = height;
    view_x = view_y = 0;
    glViewport(0, 0, width, height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
  }

  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};
