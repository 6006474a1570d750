#pragma once
// The program's start-up run inside a test's own process, so that the test
// can look at the globals it leaves behind (the options, the mixer, the music
// player, the shadow map's settings). Start-up changes the working folder, the
// environment and every shell global: call it inside run_in_child.
#include <string>
#include <vector>

// Runs main_startup as the program would with the words `args`, in `work`
// with HOME `home`, the log going to `log_path` instead of standard output.
// The demo game ends after its first frame ("-frames 1" unless the words name
// their own); a run without the demo's scripts needs a game script that calls
// exit(). Returns main_startup's result.
int run_startup_here(const std::string& work, const std::string& home, const std::vector<std::string>& args,
                     const std::string& log_path);
