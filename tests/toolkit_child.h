#pragma once
// GUI tests run the toolkit in a forked child, so that it never starts or
// stops inside the test process (the toolkit cannot be brought up twice
// cleanly in one process).
#include <functional>

// Runs `body` in a forked child of the test and returns 0 when all of it
// passed, 1 when an expectation failed or the child crashed or hung past a
// minute. A failed expectation in `body` is printed by the child as usual.
int run_in_child(const std::function<void()>& body);

// Starts the toolkit with the launcher's application in a forked child, runs
// `body` there and cleans the toolkit up; the result is as for run_in_child.
int run_with_toolkit_in_child(const std::function<void()>& body);
