#include "allocations.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdlib>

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
// The arena of placeDownward: blocks are handed out below `arenaFree`, and
// those within [arenaStart, arenaEnd) are never freed.
char* arenaStart = nullptr;
char* arenaEnd = nullptr;
char* arenaFree = nullptr;
bool placing = false;

bool inArena(const void* block) {
  const auto* const at = static_cast<const char*>(block);
  return arenaStart <= at && at < arenaEnd;
}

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
void allocations::placeDownward(char* arena, std::size_t size) {
  placing = size > 0;
  if (!placing) return;
  arenaStart = arena;
  arenaEnd = arenaFree = arena + size;
}

// The limit is the smallest under which a mapping of `spare` bytes still
// fits, found by halving the range of limits with one trial mapping each, so
// that what the process holds need not be read from /proc.
void allocations::leaveLittleAddressSpace(std::size_t spare) {
  static rlimit before{};
  getrlimit(RLIMIT_AS, &before);
  const auto fits = [spare](rlim_t limit) {
    const rlimit trial{limit, before.rlim_max};
    setrlimit(RLIMIT_AS, &trial);
    void* const block =
        mmap(nullptr, spare, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return false;
    munmap(block, spare);
    return true;
  };
  rlim_t tooLittle = 0;
  rlim_t enough = before.rlim_cur == RLIM_INFINITY ? rlim_t{1} << 62 : before.rlim_cur;
  while (enough - tooLittle > 1) {
    const rlim_t middle = tooLittle + (enough - tooLittle) / 2;
    (fits(middle) ? enough : tooLittle) = middle;
  }
  const rlimit limits{enough, before.rlim_max};
  setrlimit(RLIMIT_AS, &limits);
  // What runs at exit (a sanitizer's leak check) gets its room back.
  std::atexit([] { setrlimit(RLIMIT_AS, &before); });
}

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" void* __wrap_malloc(std::size_t size) {
  if (refuse()) return nullptr;
  if (!placing) return counted(__real_malloc(size), size);
  const std::size_t rounded = (size + 15) / 16 * 16;  // as aligned as malloc's blocks
  if (rounded > static_cast<std::size_t>(arenaFree - arenaStart)) std::abort();
  arenaFree -= rounded;
  return counted(arenaFree, size);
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
  if (!inArena(block)) __real_free(block);
}
// NOLINTEND(bugprone-reserved-identifier)
