#include "outside_quit.h"

#include <SDL.h>

#include <atomic>
#include <csignal>

namespace {

// Lock-free, so a signal handler may set it.
std::atomic<bool> quit_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_hangup(int) { request_quit_from_outside(); }

}  // namespace

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void catch_hangup() {
  // Started under nohup, a hangup stays ignored, as the player asked.
  struct sigaction old {};
  if (sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = on_hangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, nullptr);
}

void request_quit_from_outside() { quit_requested.store(true); }

void queue_outside_quit_request() {
  if (!quit_requested.exchange(false)) return;
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}
