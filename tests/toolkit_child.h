#pragma once
// GUI tests run the toolkit in a forked child, so that it never starts or
// stops inside the test process (the toolkit cannot be brought up twice
// cleanly in one process).
#include <functional>

// Starts the toolkit with the launcher's application in a forked child, runs
// `body` there and cleans the toolkit up. A failed expectation in `body` is
// printed by the child as usual. Returns the child's exit status: 0 when all
// of `body` passed, -1 when it was killed (a crash, or a hang past a minute).
int run_with_toolkit_in_child(const std::function<void()>& body);
