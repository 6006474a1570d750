#include "toolkit_child.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

#include "starter_protocol.h"

int run_in_child(const std::function<void()>& body) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    alarm(60);
    body();
    std::fflush(stdout);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

int run_with_toolkit_in_child(const std::function<void()>& body) {
  return run_in_child([&] {
    wxApp::SetInstance(create_starter_app());
    int argc = 1;
    char name[] = "marrowvale_tests";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) {
      std::printf("the toolkit did not start\n");
      std::fflush(stdout);
      _exit(2);
    }
    body();
    wxEntryCleanup();
  });
}
