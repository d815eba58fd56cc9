#include "allocations.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);
}

namespace {

long liveBlocks = 0;
unsigned long long requestedBytes = 0;
int grantedBeforeFailure = -1;  // none is to fail

// Whether the allocation asked for now is the one to fail.
bool refuse() {
  if (grantedBeforeFailure < 0) return false;
  return grantedBeforeFailure-- == 0;
}

void* counted(void* block, std::size_t size) {
  if (block != nullptr) {
    ++liveBlocks;
    requestedBytes += size;
  }
  return block;
}

}  // namespace

long allocations::live() { return liveBlocks; }
unsigned long long allocations::requested() { return requestedBytes; }
void allocations::failNext(int allowed) { grantedBeforeFailure = allowed; }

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

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" void* __wrap_malloc(std::size_t size) {
  return refuse() ? nullptr : counted(__real_malloc(size), size);
}
extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
  return refuse() ? nullptr : counted(__real_calloc(count, size), count * size);
}
// A block that moves is still one block; one grown from null is a new one.
extern "C" void* __wrap_realloc(void* block, std::size_t size) {
  if (refuse()) return nullptr;
  void* const moved = __real_realloc(block, size);
  if (block != nullptr) {
    if (moved != nullptr) requestedBytes += size;
    return moved;
  }
  return counted(moved, size);
}
extern "C" void __wrap_free(void* block) {
  if (block != nullptr) --liveBlocks;
  __real_free(block);
}
// NOLINTEND(bugprone-reserved-identifier)
