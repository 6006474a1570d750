#pragma once
// Counts the allocations made through operator new on the calling thread
// while one lives, for tests of paths that must allocate nothing.
#include <cstddef>

class allocation_count {
 public:
  allocation_count();
  ~allocation_count();
  allocation_count(const allocation_count&) = delete;
  allocation_count& operator=(const allocation_count&) = delete;

  size_t count() const { return count_; }

 private:
  size_t count_ = 0;
  size_t* outer_;
};
