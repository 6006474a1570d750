#pragma once
// Acting on another process's window on the test display, as a player or a
// window manager would, without anything in the program made for tests.
#include <sys/types.h>

#include <string>

// Finds the top-level window titled `title` that belongs to `owner` or to a
// child process of it, waiting up to `timeout_ms` for it to appear, and asks
// it to close as a window manager's close button does (WM_DELETE_WINDOW).
// Returns false when no such window appeared.
bool close_window_of(pid_t owner, const std::string& title, int timeout_ms);

// Holds a connection to the test display for its lifetime. A bare X server
// with no other client resets when its last client leaves, and refuses a
// client that connects meanwhile: the launcher's toolkit connecting right
// after the mode listing's connection closed would then fail at random.
class display_connection {
 public:
  display_connection();
  ~display_connection();
  display_connection(const display_connection&) = delete;
  display_connection& operator=(const display_connection&) = delete;

 private:
  void* display_;
};
