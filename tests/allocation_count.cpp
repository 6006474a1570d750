#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t* current_count = nullptr;

void* allocate(std::size_t size) noexcept {
  if (current_count) ++*current_count;
  return std::malloc(size ? size : 1);
}

}  // namespace

allocation_count::allocation_count() : outer_(current_count) { current_count = &count_; }

allocation_count::~allocation_count() { current_count = outer_; }

// The test program's allocator: malloc underneath, counted while a count
// lives. Every form but the aligned ones is replaced, so that whatever one
// form allocates another form may free.
void* operator new(std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
