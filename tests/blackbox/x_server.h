#pragma once
// A display of a test's own: an Xvfb server started for it and killed with
// it, so that no other program's window can take its pointer, its keyboard
// focus or the pixels over its window.
#include <sys/types.h>

#include <string>

class x_server {
 public:
  x_server() = default;
  // Kills the server if it is running.
  ~x_server();
  x_server(const x_server&) = delete;
  x_server& operator=(const x_server&) = delete;

  // Starts the server, with a screen of `width` x `height`, on a free display
  // number and waits until it takes connections (up to `patience_seconds`).
  // False, with a message on standard error, when it could not be started.
  bool start(int patience_seconds = 240, int width = 1280, int height = 1024);
  void stop();

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The display's name for DISPLAY and XOpenDisplay (":N"), empty until started.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};
