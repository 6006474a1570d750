/*
 * Wraps a test body in a forked child, optionally with the toolkit started around it, and reduces
 * its outcome to 0 or 1.
 */
#include "toolkit_child.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

#include "bounded_child.h"
#include "starter_protocol.h"

int run_in_child(const std::function<void()>& body) {
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(stdout);
  bool passed = passes_in_child(
      [&] {
        body();
        std::fflush(stdout);
        return !testing::Test::HasFailure();
      },
      60);
  return passed ? 0 : 1;
}

int run_with_toolkit_in_child(const std::function<void()>& body) {
  return run_in_child([&] {
    wxApp::SetInstance(create_starter_app());
    int argc = 1;
    char name[] = "marrowvale_tests";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) {
      ADD_FAILURE() << "the toolkit did not start";
      return;
    }
    body();
    wxEntryCleanup();
  });
}
