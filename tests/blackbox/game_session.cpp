/*
 * Runs a program on a display of its own and lets a test alternate between giving input and
 * waiting for output lines or pictures. After start, a reader thread splits the program's standard
 * output into lines_ and sets output_ended_ at its end; mutex_ guards both, and changed_ wakes the
 * waiting test. The waits stop early once the output has ended. start has to come first: without a
 * started process the waits and inputs return false.
 */
#include "blackbox/game_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>

#include "util/filesys.h"
#include "util/png_codec.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A pattern that does not compile matches nothing, and says why once.
bool compile(const std::string& text, std::regex& out) {
  try {
    out = std::regex(text);
    return true;
  } catch (const std::regex_error& e) {
    std::fprintf(stderr, "game_session: bad pattern \"%s\": %s\n", text.c_str(), e.what());
    return false;
  }
}

}  // namespace

game_session::game_session() = default;

game_session::~game_session() {
  if (pid_ > 0 && !finished_) {
    // A timeout of 0 skips the polling in wait_for_exit, so the process group is killed at once.
    // That closes the pipe and lets the reader finish; joining it before the kill could block as
    // long as the game ran.
    box_.wait_for_exit(pid_, 0);
  }
  if (reader_.joinable()) reader_.join();
  if (pid_ > 0 && testing::Test::HasFailure())
    std::printf("The game's last lines (display %s):\n%s", server_.name().c_str(), tail().c_str());
}

bool game_session::start(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env) {
  if (pid_ > 0) {
    std::fprintf(stderr, "game_session: started twice\n");
    return false;
  }
  if (!server_.start(patience_seconds, screen_width_, screen_height_)) return false;
  std::vector<std::pair<std::string, std::string>> all_env{{"DISPLAY", server_.name()}};
  // The sandbox sets these in order, so a DISPLAY in env replaces the session's own.
  all_env.insert(all_env.end(), env.begin(), env.end());
  box_.use_display();
  int fd = -1;
  pid_ = box_.start(args, program_.empty() ? box_.exe() : program_, all_env, &fd);
  if (pid_ <= 0) {
    std::fprintf(stderr, "game_session: the game did not start\n");
    return false;
  }
  reader_ = std::thread([this, fd] { read_lines(fd); });
  return true;
}

void game_session::read_lines(int fd) {
  // Carries an unfinished line over to the next read: "rea" and then "dy" with a newline give one
  // line, "ready".
  std::string partial;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard<std::mutex> lock(mutex_);
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        partial += buffer[i];
        continue;
      }
      lines_.push_back(partial);
      partial.clear();
    }
    changed_.notify_all();
  }
  close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!partial.empty()) lines_.push_back(partial);
  // Set under the same lock as the last push, so a waiter that sees the end also finds a last line
  // that had no newline.
  output_ended_ = true;
  changed_.notify_all();
}

bool game_session::wait_matching(size_t from, const std::string& regex, int count, int deadline_seconds) {
  std::regex pattern;
  if (!compile(regex, pattern)) return false;
  const auto deadline = clock_type::now() + std::chrono::seconds(deadline_seconds);
  std::unique_lock<std::mutex> lock(mutex_);
  // Both counters outlive the wake-ups, so a line is tested once however often the reader
  // notifies.
  size_t looked = from;
  int found = 0;
  for (;;) {
    for (; looked < lines_.size(); ++looked)
      if (std::regex_search(lines_[looked], pattern) && ++found >= count) return true;
    if (output_ended_ || clock_type::now() >= deadline) return false;
    changed_.wait_until(lock, deadline);
  }
}

bool game_session::wait_for_line(const std::string& regex, int count) {
  return pid_ > 0 && wait_matching(0, regex, count, patience_seconds);
}

bool game_session::give_until(std::function<void()> give, const std::string& regex, int from_line) {
  if (pid_ <= 0) return false;
  size_t from = from_line < 0 ? 0 : static_cast<size_t>(from_line);
  if (from_line < 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken before the first give and kept for later ones: with two lines already there matching
    // starts at index 2, and a late answer to an earlier give still counts.
    from = lines_.size();
  }
  const auto give_up = clock_type::now() + std::chrono::seconds(patience_seconds);
  while (clock_type::now() < give_up) {
    give();
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(give_up - clock_type::now()).count();
    // Waits for the regive time or what remains of the patience, at least a second: with 20 and
    // 240 seconds, a give at 230 waits 10.
    if (wait_matching(from, regex, 1,
                      static_cast<int>(std::min<long long>(regive_seconds_, std::max<long long>(left, 1)))))
      return true;
    std::lock_guard<std::mutex> lock(mutex_);
    // Without this, wait_matching would return at once after the game's end and the loop would
    // repeat the input until the patience ran out.
    if (output_ended_) return false;
  }
  return false;
}

bool game_session::press(const std::string& key) {
  return pid_ > 0 && press_key_in_window_of(pid_, title_, key, regive_seconds_ * 1000, server_.name());
}

bool game_session::hold(const std::string& key, bool down) {
  return pid_ > 0 && hold_key_in_window_of(pid_, title_, key, down, regive_seconds_ * 1000, server_.name());
}

bool game_session::click(int x, int y) {
  return pid_ > 0 && click_in_window_of(pid_, title_, x, y, regive_seconds_ * 1000, server_.name());
}

bool game_session::press_until(const std::string& key, const std::string& regex) {
  return give_until([&] { press(key); }, regex);
}

bool game_session::click_until(int x, int y, const std::string& regex) {
  return give_until([&] { click(x, y); }, regex);
}

bool game_session::capture_until(std::function<bool(const window_image&)> ok, window_image& out, int seconds) {
  return capture_with(
      [this](int wait_ms, window_image& image) {
        return capture_window_of(pid_, title_, wait_ms, image, server_.name());
      },
      ok, out, seconds);
}

bool game_session::capture_screen_until(std::function<bool(const window_image&)> ok, window_image& out, int seconds) {
  return capture_with([this](int, window_image& image) { return capture_screen(image, server_.name()); }, ok, out,
                      seconds);
}

bool game_session::capture_with(std::function<bool(int, window_image&)> capture,
                                std::function<bool(const window_image&)> ok, window_image& out, int seconds) {
  if (pid_ <= 0) return false;
  const auto start = clock_type::now();
  const auto give_up = start + std::chrono::seconds(seconds);
  const auto hang = start + std::chrono::seconds(std::max(seconds, patience_seconds));
  // Frames, not seconds, tell how long a picture has had to show.
  window_frames frames(pid_, title_, server_.name());
  for (;;) {
    const int shown = frames.shown();
    const auto now = clock_type::now();
    // With seconds at 30, the wait fails at 30 if 20 frames have shown or no window is being
    // watched; otherwise it goes on until one of these holds or 240 seconds have passed.
    if (now >= hang || (now >= give_up && (shown >= shown_frames || !frames.watching()))) return false;
    // The wait for the window to appear ends by this capture's deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>((now < give_up ? give_up : hang) - now).count();
    window_image image;
    if (capture(static_cast<int>(std::clamp<long long>(left, 1, regive_seconds_ * 1000LL)), image)) {
      out = std::move(image);
      if (ok(out)) return true;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (output_ended_) return false;
    }
    // A poll interval, not a wait for anything: the next capture shows a later frame.
    usleep(100 * 1000);
  }
}

void game_session::keep_screenshot(const std::string& name, const window_image& image) {
  if (image.width <= 0 || image.height <= 0) return;
  std::vector<uint32_t> pixels(image.rgb.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = image.rgb[i];
    // Swaps the first and third colour bytes and fills the top one: 0x00112233 becomes 0xff332211.
    pixels[i] = 0xff000000u | (p >> 16 & 255) | (p & 0xff00) | (p & 255) << 16;
  }
  const std::string path = std::string(BUILD_DIR) + "/tests/screenshots/" + name + ".png";
  mkdir_for_file(path);
  save_png_file(path, image.width, image.height, pixels.data());
}

const std::vector<std::string>& game_session::lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The reader may still be appending to lines_, so callers get a reference to a copy they can
  // walk without the lock.
  snapshot_ = lines_;
  return snapshot_;
}

int game_session::find_line(const std::string& regex, int from) {
  std::regex pattern;
  if (!compile(regex, pattern)) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines_.size(); ++i)
    if (std::regex_search(lines_[i], pattern)) return static_cast<int>(i);
  return -1;
}

std::string game_session::tail(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  // The sizes are compared first because the subtraction is unsigned: 50 lines with n at 40 start
  // at index 10, 40 or fewer at 0.
  for (size_t i = lines_.size() > static_cast<size_t>(n) ? lines_.size() - n : 0; i < lines_.size(); ++i)
    text += "  " + lines_[i] + "\n";
  return text;
}

int game_session::finish() {
  if (pid_ <= 0) return -1;
  if (!finished_) {
    // Anything the game started ends with it, so the output's pipe closes.
    status_ = box_.wait_for_exit(pid_, patience_seconds, true);
    // The process has been reaped by now, so a second finish returns the stored status and the
    // destructor sends no kill to a pid that may have been reused.
    finished_ = true;
    if (reader_.joinable()) reader_.join();
  }
  return status_;
}

std::string game_session::literal(const std::string& text) {
  static const std::string special = R"(\^$.|?*+()[]{})";
  std::string out;
  for (char c : text) {
    // Escapes characters that have a meaning in a pattern: a.b becomes a\.b, which no longer
    // matches axb.
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}
