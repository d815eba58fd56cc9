#include "allocations.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

namespace {

long liveBlocks = 0;
bool failNextAllocation = false;

void* allocate(std::size_t size) noexcept {
  void* block = failNextAllocation ? nullptr : std::malloc(size == 0 ? 1 : size);
  failNextAllocation = false;
  if (block != nullptr) ++liveBlocks;
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  --liveBlocks;
  std::free(block);
}

}  // namespace

long allocations::live() { return liveBlocks; }
void allocations::failNext() { failNextAllocation = true; }

void allocations::leaveLittleAddressSpace(std::size_t spare) {
  std::ifstream status("/proc/self/status");
  rlim_t heldKiB = 0;
  for (std::string field; status >> field;) {
    if (field == "VmSize:") status >> heldKiB;
  }
  static rlimit before{};
  getrlimit(RLIMIT_AS, &before);
  const rlimit limits{(heldKiB << 10) + spare, before.rlim_max};
  setrlimit(RLIMIT_AS, &limits);
  // What runs at exit (a sanitizer's leak check) gets its room back.
  std::atexit([] { setrlimit(RLIMIT_AS, &before); });
}

// Every form is replaced, so that no block is taken by one allocator and
// given back to another.
void* operator new(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
