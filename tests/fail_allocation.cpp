// Loaded into the program with LD_PRELOAD, this makes the Nth allocation of
// the program's own code by malloc, calloc or realloc (N from
// FAIL_ALLOCATION; none when it is not set) return null with errno ENOMEM,
// as a system out of memory would. Calls from the loader or a library go
// through uncounted, so that N numbers the program's allocations whatever
// the libraries allocate. The work is done by the C library's own entry
// points, since finding the next malloc by dlsym would itself allocate.

#include <link.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

namespace {

// The program's code, and the allocations it has made so far.
std::uintptr_t codeStart = 0;
std::uintptr_t codeEnd = 0;
long failing = 0;
long made = 0;

int findProgramCode(dl_phdr_info* object, std::size_t /*size*/, void* /*data*/) {
  for (int i = 0; i < object->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = object->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
      codeStart = object->dlpi_addr + segment.p_vaddr;
      codeEnd = codeStart + segment.p_memsz;
    }
  }
  return 1;  // the loader lists the program first
}

[[gnu::constructor]] void start() {
  dl_iterate_phdr(findProgramCode, nullptr);
  const char* const number = std::getenv("FAIL_ALLOCATION");
  failing = number != nullptr ? std::atol(number) : 0;
}

// Whether the call returning to `caller` is the one that fails.
bool fails(void* caller) {
  const auto at = reinterpret_cast<std::uintptr_t>(caller);
  if (at < codeStart || at >= codeEnd || ++made != failing) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
  return fails(__builtin_return_address(0)) ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  return fails(__builtin_return_address(0)) ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
  return fails(__builtin_return_address(0)) ? nullptr : __libc_realloc(block, size);
}
