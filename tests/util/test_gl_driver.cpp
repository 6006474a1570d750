#include <SDL.h>
#include <gtest/gtest.h>

#include "gl_window.h"

namespace {

// What the GL fixture promises every later test of the process: once a GL
// test has run, the driver stays mapped even if something then quits SDL.
TEST(GlDriver, OneGlTestKeepsTheDriverPastSdlQuit) {
  struct one_gl_test : GlWindow {
    void TestBody() override {}
    void run() {
      SetUp();
      if (!HasFatalFailure()) {
        EXPECT_TRUE(gl_driver_mapped());
      }
      TearDown();
    }
  } test;
  test.run();
  ASSERT_FALSE(HasFatalFailure());
  SDL_Quit();
  EXPECT_TRUE(GlTest::gl_driver_mapped());
}

}  // namespace
