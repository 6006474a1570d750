#pragma once
// Counts the allocations made through operator new on the calling thread
// while one lives, and the bytes they asked for, for tests of paths that must
// allocate nothing or must not hold a whole file.
#include <cstddef>

class allocation_count {
 public:
  allocation_count();
  ~allocation_count();
  allocation_count(const allocation_count&) = delete;
  allocation_count& operator=(const allocation_count&) = delete;

  size_t count() const { return count_; }
  size_t bytes() const { return bytes_; }

 private:
  friend void* count_allocation(std::size_t size) noexcept;
  size_t count_ = 0;
  size_t bytes_ = 0;
  allocation_count* outer_;
};
