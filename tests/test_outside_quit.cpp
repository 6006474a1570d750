#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "outside_quit.h"

namespace {

int queued_quits() {
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT);
}

// A hangup is one quit event, however often it is looked for; started with
// the hangup ignored (nohup), the game leaves it ignored.
TEST(OutsideQuit, AHangupIsOneQuitEventUnlessIgnoredAtStart) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  struct sigaction old {};
  sigaction(SIGHUP, nullptr, &old);

  signal(SIGHUP, SIG_DFL);
  catch_hangup();
  raise(SIGHUP);
  queue_outside_quit_request();
  queue_outside_quit_request();
  EXPECT_EQ(queued_quits(), 1);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  signal(SIGHUP, SIG_IGN);
  catch_hangup();
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);

  sigaction(SIGHUP, &old, nullptr);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
