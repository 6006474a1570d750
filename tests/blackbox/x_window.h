#pragma once
// Acting on another process's window on a display, as a player or a window
// manager would, without anything in the program made for tests. `display`
// names the display (":N"); empty means $DISPLAY.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Finds the top-level window titled `title` that belongs to `owner` or to a
// child process of it, waiting up to `timeout_ms` for it to appear, and asks
// it to close as a window manager's close button does (WM_DELETE_WINDOW).
// Returns false when no such window appeared.
bool close_window_of(pid_t owner, const std::string& title, int timeout_ms, const std::string& display = "");

// Destroys the window from outside, as `xdotool windowclose` does; without
// a window manager nothing tells its program first. False when no such
// window appeared.
bool destroy_window_of(pid_t owner, const std::string& title, int timeout_ms, const std::string& display = "");

// The window's pixels as read back from the display, row by row from the top.
struct window_image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// Reads the pixels of the window titled `title` of `owner` (or of a child of
// it), waiting up to `timeout_ms` for it to appear and be mapped.
bool capture_window_of(pid_t owner, const std::string& title, int timeout_ms, window_image& image,
                       const std::string& display = "");

// Real input through the display's test extension, as a player's mouse and
// keyboard give it: moves the pointer to (x, y) of the window and clicks the
// left button; or focuses the window and presses and releases a key (an X
// key symbol name such as "Escape" or "q").
bool click_in_window_of(pid_t owner, const std::string& title, int x, int y, int timeout_ms,
                        const std::string& display = "");
bool press_key_in_window_of(pid_t owner, const std::string& title, const std::string& key, int timeout_ms,
                            const std::string& display = "");
// Only the press (`down`) or only the release of the key, as a player's
// finger holding it and then letting go.
bool hold_key_in_window_of(pid_t owner, const std::string& title, const std::string& key, bool down, int timeout_ms,
                           const std::string& display = "");

// The display's key repeat for every client: off, or on after `delay_ms`
// with one repeat every `interval_ms`.
bool set_key_repeat(const std::string& display, bool on, int delay_ms = 660, int interval_ms = 40);

// The same for the whole screen, as the player sees it where no window
// manager places windows: its pixels, a click at (x, y) of the screen, and a
// key press to whichever window has the focus.
bool capture_screen(window_image& image, const std::string& display = "");
bool click_on_screen(int x, int y, const std::string& display = "");
bool press_key_on_screen(const std::string& key, const std::string& display = "");

// The size of the display's screen; false when the display takes no connection.
bool screen_size_of(const std::string& display, int& width, int& height);

// Counts the frames a program's window shows, through the display's damage
// extension: each call of shown() asks whether the window was drawn since
// the call before (frames drawn between two calls count once). The window of
// `owner` titled `title` is looked for again at each call until it is there.
class window_frames {
 public:
  window_frames(pid_t owner, const std::string& title, const std::string& display = "");
  ~window_frames();
  window_frames(const window_frames&) = delete;
  window_frames& operator=(const window_frames&) = delete;

  // The calls so far at which the window had been drawn.
  int shown();
  // Whether a window is watched: false while none was found (or the display
  // has no damage extension).
  bool watching() const { return damage_ != 0; }

 private:
  void watch();
  pid_t owner_;
  std::string title_;
  void* display_;
  unsigned long damage_ = 0;
  int event_base_ = -1;
  int shown_ = 0;
};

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
