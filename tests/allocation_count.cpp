#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

thread_local allocation_count* current_count = nullptr;

}  // namespace

void* count_allocation(std::size_t size) noexcept {
  if (current_count) {
    ++current_count->count_;
    current_count->bytes_ += size;
  }
  return std::malloc(size ? size : 1);
}

allocation_count::allocation_count() : outer_(current_count) { current_count = this; }

allocation_count::~allocation_count() { current_count = outer_; }

// The test program's allocator: malloc underneath, counted while a count
// lives. Every form but the aligned ones is replaced, so that whatever one
// form allocates another form may free.
void* operator new(std::size_t size) {
  if (void* block = count_allocation(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = count_allocation(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return count_allocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return count_allocation(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
