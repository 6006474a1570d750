#pragma once
// Starting another program by its argument vector, never through a shell, so
// that every argument reaches it whole whatever characters it holds.
#include <string>
#include <vector>

// Runs argv[0] (looked up on PATH) with the arguments argv[1..] and waits for
// it to end. Returns false, with the reason in `failure`, when it could not be
// started; its own exit status is not examined.
bool run_program_and_wait(const std::vector<std::string>& argv, std::string& failure);
