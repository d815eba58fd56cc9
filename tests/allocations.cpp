#include "allocations.h"

#include <cstdlib>
#include <new>

namespace {
long liveBlocks = 0;
bool failNextAllocation = false;
}  // namespace

long allocations::live() { return liveBlocks; }
void allocations::failNext() { failNextAllocation = true; }

// The nothrow and array forms of the standard library call this one.
void* operator new(std::size_t size) {
  void* block = failNextAllocation ? nullptr : std::malloc(size == 0 ? 1 : size);
  failNextAllocation = false;
  if (block == nullptr) throw std::bad_alloc();
  ++liveBlocks;
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  --liveBlocks;
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
