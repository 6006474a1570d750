#pragma once
// Fixed-size value vector: S elements of T, contiguous, nothing else.
#include <cassert>

template <typename T, int S>
struct vecco {
  T v[S];

  T& operator[](int Index) {
    assert((Index >= 0) && (Index < S));
    return v[Index];
  }
  const T& operator[](int Index) const {
    assert((Index >= 0) && (Index < S));
    return v[Index];
  }
};
