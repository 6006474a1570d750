#include "startup.h"

#include <SDL.h>

#include "folders.h"
#include "tool_modes.h"
#include "util/commandline.h"
#include "util/log.h"
#include "util/tracer.h"

commandline* the_commandline = nullptr;

namespace {

void log_banner() {
  log_line('-', "Marrowvale");
  log_line('-', "an exploration game with story scenes; made by the Marrowvale team");
  log_line('-', "--- open data folder status: ", data_folder_status);
  log_line('-', "--- user folder base: ", user_folder_base);
  log_line('-', "--- data folder: ", data_folder);
}

// Ends a tool mode the way the shell ends them.
int end_tool_mode(int status) {
  SDL_Quit();
  tracer::close();
  return status;
}

}  // namespace

int main_startup(int argc, char** argv) {
  find_data_and_user_folders();
  open_trace_file(user_folder_base + "trace.txt");
  log_banner();

  log_line('-', "main: initializing RN");

  log_line('-', "main: turning on memleak tracer");
  tracer::enable("all");

  log_line('-', "main: parsing commandline");
  the_commandline = new commandline;
  the_commandline->parse(argc, argv);

  if (the_commandline->has("-glob")) return end_tool_mode(run_glob_mode(the_commandline->get_arg("-glob")));
  if (the_commandline->has("-validate")) return end_tool_mode(run_validate_mode(data_folder));
  return 0;
}

void print_int_pair(std::ostream& out, const std::pair<int, int>& pair) {
  out << "(" << pair.first << "," << pair.second << ")";
}
