#include "startup_here.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "startup.h"

int run_startup_here(const std::string& work, const std::string& home, const std::vector<std::string>& args,
                     const std::string& log_path) {
  if (chdir(work.c_str()) != 0) return -2;
  setenv("HOME", home.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // No accessibility bus on a test display; looking for one only delays a launcher window.
  setenv("NO_AT_BRIDGE", "1", 1);
  // Without a display the game starts only on a video driver it is given.
  if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::vector<std::string> words{"marrowvale"};
  words.insert(words.end(), args.begin(), args.end());
  // The demo game ends itself after its first frame unless the test says otherwise.
  bool frames_named = false;
  for (const std::string& arg : args) frames_named |= arg == "-frames";
  if (!frames_named) words.insert(words.end(), {"-frames", "1"});
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);

  // The log takes standard output; the test's own messages get it back afterwards.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(log, STDOUT_FILENO);
  close(log);
  int result = main_startup(static_cast<int>(words.size()), argv.data());
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return result;
}
