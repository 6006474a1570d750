#pragma once
// Fixed-size value vector: S elements of T, contiguous, nothing else.
#include <cassert>
#include <cmath>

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

  T length() const {
    T sum = 0;
    for (int i = 0; i < S; ++i) sum += v[i] * v[i];
    return std::sqrt(sum);
  }
  // Scales to the length, keeping the direction. A zero vector has none: it
  // becomes the first unit vector.
  void set_length(T new_length) {
    const T current = length();
    if (current == 0) {
      for (int i = 0; i < S; ++i) v[i] = i == 0 ? 1 : 0;
      return;
    }
    for (int i = 0; i < S; ++i) v[i] = new_length == 0 ? 0 : v[i] * (new_length / current);
  }
};
