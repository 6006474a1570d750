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
  // Scales to the length, keeping the direction. Length 0 gives the zero
  // vector; a zero vector has no direction and becomes (L, 0, ...).
  void set_length(T new_length) {
    if (new_length == 0) {
      for (int i = 0; i < S; ++i) v[i] = 0;
      return;
    }
    T sum = 0;
    for (int i = 0; i < S; ++i) sum += v[i] * v[i];
    const T current = std::sqrt(sum);
    if (current == 0) {
      for (int i = 0; i < S; ++i) v[i] = i == 0 ? new_length : 0;
      return;
    }
    for (int i = 0; i < S; ++i) v[i] = v[i] * new_length / current;
  }
};
