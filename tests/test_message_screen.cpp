#include <gtest/gtest.h>

#include <functional>

#include "log_capture.h"
#include "lui/ui_gl.h"
#include "message_screen.h"
#include "outside_quit.h"
#include "screen.h"
#include "shell_flags.h"

namespace {

// Draws into a frame buffer of its own, 256 pixels square, with a font
// "simple" whose only glyph, 'A', is a full square of the white atlas.
class MessageScreen : public UiGl {
 protected:
  void SetUp() override {
    UiGl::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS), 0);
    ui->run(
        "ui.register_font('simple', {texture = 'atlas.png', pixelsize = 1,"
        " glyph_65 = {advance = 1, size_x = 1, size_y = 1}})");
    screen_window = SDL_GL_GetCurrentWindow();
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, side, side);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glViewport(0, 0, side, side);
    view_width = view_height = side;
    glClearColor(0, 0, 0, 0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colour_);
    glViewport(0, 0, size, size);
    view_width = view_height = size;
    screen_window = nullptr;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    UiGl::TearDown();
  }
  static void push(Uint32 type, SDL_Scancode code = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  }
  // White where something was drawn; y counted from the top, as the screen lays out its text.
  static bool inked(int x, int y) { return GlWindow::pixel(x, side - 1 - y)[0] == 255; }

  static constexpr int side = 256;
  GLuint fbo_ = 0, colour_ = 0;
};

// Pushes a Space key press once the screen has taken every earlier event
// from the queue (seen empty on two ticks in a row), and says so.
struct LateKey {
  SDL_atomic_t pushed{};
  int empty_ticks = 0;
  static Uint32 tick(Uint32 interval, void* self) {
    auto* late = static_cast<LateKey*>(self);
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 0) {
      late->empty_ticks = 0;
      return interval;
    }
    if (++late->empty_ticks < 2) return interval;
    SDL_AtomicSet(&late->pushed, 1);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    SDL_PushEvent(&e);
    return 0;
  }
};

int queued_key_presses() {
  SDL_Event events[16];
  return SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
}

TEST_F(MessageScreen, AKeyPressOfSpaceOrEscapeEndsIt) {
  push(SDL_KEYUP, SDL_SCANCODE_SPACE);
  push(SDL_MOUSEBUTTONDOWN);
  // The screen outlasts those events: it ends only on the key press pushed
  // after they were taken, and takes that press too.
  LateKey late;
  SDL_TimerID timer = SDL_AddTimer(20, LateKey::tick, &late);
  show_serious_error_screen("A", {"A", "", "A"});
  SDL_RemoveTimer(timer);
  EXPECT_EQ(SDL_AtomicGet(&late.pushed), 1);
  EXPECT_EQ(queued_key_presses(), 0);

  // The last pass stays unswapped: the title at (50, 50) in 32-unit glyphs,
  // the lines from y 100 in 24-unit glyphs, 30 apart.
  EXPECT_TRUE(inked(51, 51));
  EXPECT_TRUE(inked(81, 81));
  EXPECT_FALSE(inked(83, 60));
  EXPECT_TRUE(inked(60, 101));
  EXPECT_FALSE(inked(60, 140));
  EXPECT_TRUE(inked(60, 161));
  EXPECT_FALSE(inked(40, 110));

  // Escape ends it as well (a screen that ignored it would never return).
  push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  show_serious_error_screen("A", {});
}

// A window closed, or a hangup: the screen ends and the program is asked to quit.
TEST_F(MessageScreen, AQuitRequestEndsItAndThenTheProgram) {
  const struct {
    const char* what;
    std::function<void()> request;
  } requests[] = {
      {"a quit event", [] { push(SDL_QUIT); }},
      {"a request from outside", [] { request_quit_from_outside(); }},
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(r.what);
    quit_flag = false;
    r.request();
    log_capture captured;
    // A screen that ignored the request still ends, on the late key.
    LateKey late;
    SDL_TimerID timer = SDL_AddTimer(20, LateKey::tick, &late);
    show_serious_error_screen("A", {});
    SDL_RemoveTimer(timer);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_TRUE(quit_flag);
    EXPECT_NE(captured.text().find("- main: got sdl quit command, exiting...\n"), std::string::npos);
  }
  quit_flag = false;
}

TEST(MessageScreenLines, CorruptedSaveAndIoFailure) {
  std::vector<std::string> lines = corrupted_save_lines(2, "savegame2.dat", "/home/p/.marrowvale/2002/");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[2], "    savegame2.dat (slot #2)");
  EXPECT_EQ(lines[3], "    in /home/p/.marrowvale/2002/");
  EXPECT_EQ(lines[5], "If you start a new game in slot #2, your EXISTING SAVE WILL BE ERASED.");
  std::vector<std::string> io = io_failure_lines("unable to read/uncompress block for data/x.png");
  ASSERT_EQ(io.size(), 7u);
  EXPECT_EQ(io[2], "ERROR: unable to read/uncompress block for data/x.png");
  std::vector<std::string> closing = serious_error_closing_lines();
  ASSERT_EQ(closing.size(), 6u);
  EXPECT_EQ(closing.back(), "(Press ESC or SPACE to exit.)");
}

}  // namespace
