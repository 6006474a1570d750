#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
thread_local size_t* current_count = nullptr;
}  // namespace

allocation_count::allocation_count() : outer_(current_count) { current_count = &count_; }

allocation_count::~allocation_count() { current_count = outer_; }

// The test program's allocator: malloc underneath, counted while a count lives.
void* operator new(std::size_t size) {
  if (current_count) ++*current_count;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
