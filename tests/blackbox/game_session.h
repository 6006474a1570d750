#pragma once
// A run of the real game driven from outside on a display of its own: the
// test gives input as a player would and waits for the game's log lines that
// show the input was taken, giving it again while they have not shown. No
// step waits for a length of time; the patience only ends a hang.
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "blackbox/program_run.h"
#include "blackbox/x_server.h"
#include "blackbox/x_window.h"

class game_session {
 public:
  // How long a wait goes on before it is taken for a hang.
  static constexpr int patience_seconds = 240;
  // How long an input may go unanswered before it is given again, by default.
  static constexpr int default_regive_seconds = 20;
  // How long a picture may take to show once a trace line has told of it:
  // a few frames, even on a slow machine. A check that fails gives up after
  // this instead of the whole patience, so the checks after it report too
  // before the test's limit; but not before the window has shown
  // shown_frames frames in it, as a busy machine's frames may take longer.
  static constexpr int shown_seconds = 30;
  static constexpr int shown_frames = 20;

  game_session();
  // Ends a game still running and its display. After a failed expectation in
  // the test, prints the game's last lines first.
  ~game_session();
  game_session(const game_session&) = delete;
  game_session& operator=(const game_session&) = delete;

  program_sandbox& box() { return box_; }
  const std::string& display() const { return server_.name(); }
  // The title of the game's window, whose pixels and input the session uses.
  void set_window_title(const std::string& title) { title_ = title; }
  // Another program in place of the game (for the session's own tests).
  void use_program(const std::string& exe) { program_ = exe; }
  void set_regive_seconds(int seconds) { regive_seconds_ = seconds; }
  // The size of the display's screen (1280 x 1024 unless set before start).
  void set_screen_size(int width, int height) {
    screen_width_ = width;
    screen_height_ = height;
  }

  // Starts the display, then the game on it with `args` (and `env` for this
  // run), collecting its standard output line by line as it comes.
  bool start(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {});

  // Waits until `count` lines in all match `regex` (ECMAScript, searched
  // within the line). False when the game ends or patience runs out first.
  bool wait_for_line(const std::string& regex, int count = 1);

  // Gives the input, then again every regive seconds while no line after the
  // first give (or from line `from` on) has matched `regex`, up to the
  // patience or the game's end.
  bool give_until(std::function<void()> give, const std::string& regex, int from = -1);
  bool press_until(const std::string& key, const std::string& regex);
  bool click_until(int x, int y, const std::string& regex);

  // A single key press or click, for tests that check its effect themselves.
  bool press(const std::string& key);
  bool click(int x, int y);
  // The key's press alone (`down`) or its release alone.
  bool hold(const std::string& key, bool down);

  // Captures the game's window until `ok` holds of it, up to `seconds` (for
  // a state the trace has already shown, shown_seconds) or the game's end;
  // `out` has the last capture either way. A wait shorter than the patience
  // goes on past its seconds until the window has shown shown_frames frames
  // in it (a window never found ends it at its seconds).
  bool capture_until(std::function<bool(const window_image&)> ok, window_image& out, int seconds = patience_seconds);
  // The same for the whole screen, as the player sees it where no window
  // manager places windows.
  bool capture_screen_until(std::function<bool(const window_image&)> ok, window_image& out,
                            int seconds = patience_seconds);

  // Writes the image as a PNG under the build's tests/screenshots/ folder,
  // for a person to look at.
  static void keep_screenshot(const std::string& name, const window_image& image);

  // The lines so far (a copy taken now; valid until the next call).
  const std::vector<std::string>& lines();
  // Index of the first line (at or after `from`) matching `regex`, or -1.
  int find_line(const std::string& regex, int from = 0);
  // The last `n` lines, one a line, for a failure message.
  std::string tail(int n = 40);

  // Waits for the game to end (killing it after the patience) and for its
  // last lines; its exit status, or -1 when it was killed or did not start.
  int finish();
  pid_t pid() const { return pid_; }

  // `text` as a regular expression that matches it literally.
  static std::string literal(const std::string& text);
  // The whole log line of a script's TRACE("text").
  static std::string trace(const std::string& text) { return "^- " + literal(text) + "$"; }

 private:
  // Waits until `count` lines from `from` on match, until `deadline_seconds`
  // from now; false at the game's end or the deadline.
  bool wait_matching(size_t from, const std::string& regex, int count, int deadline_seconds);
  void read_lines(int fd);
  // Captures with `capture` (given a wait in milliseconds) until `ok` holds.
  bool capture_with(std::function<bool(int, window_image&)> capture, std::function<bool(const window_image&)> ok,
                    window_image& out, int seconds);

  x_server server_;
  program_sandbox box_;
  std::string title_ = "Marrowvale";
  std::string program_;
  int regive_seconds_ = default_regive_seconds;
  int screen_width_ = 1280, screen_height_ = 1024;
  pid_t pid_ = -1;
  bool finished_ = false;
  int status_ = -1;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool output_ended_ = false;
  std::thread reader_;
  std::vector<std::string> snapshot_;
};
