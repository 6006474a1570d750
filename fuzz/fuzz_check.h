#pragma once
// A property a fuzz target asserts: when it does not hold, the target says
// which and aborts, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}
