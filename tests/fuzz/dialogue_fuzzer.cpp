// Feeds each fuzz input to the console dialogue as its standard input and
// discards what it writes: a crash, a hang or a sanitizer report is a fault.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "input.h"

int cyclefinderMain();

namespace {

// The first formatted extraction, exactly as the dialogue reads the count.
int vertexCountOf(const std::string& input) {
  std::istringstream in(input);
  int N = 5;
  in >> N;
  return N;
}

int discarded = -1;  // /dev/null, where the dialogue's output goes

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  discarded = ::open("/dev/null", O_WRONLY);
  return discarded < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // A negative count ends the process by design (std::exit), and a huge one
  // only costs allocation and search time: neither finds anything new.
  const int N = vertexCountOf(input);
  if (N < 0 || N > 64) return 0;

  // Output goes to /dev/null on descriptor 1, which each completed run
  // closes; it is opened again first, so that the input's file cannot take
  // that descriptor. The input becomes standard input, a file in memory.
  if (::dup2(discarded, STDOUT_FILENO) < 0) __builtin_trap();
  const int file = ::memfd_create("input", 0);
  if (file < 0 || ::write(file, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
      ::lseek(file, 0, SEEK_SET) != 0 || ::dup2(file, STDIN_FILENO) < 0) {
    __builtin_trap();
  }
  ::close(file);
  cyclefinderMain();
  // What the dialogue left unread is read to the end, so that the next input
  // starts with an empty buffer and a fresh state.
  Input& in = standardInput();
  in.clear();
  while (!in.atEnd()) in.skipLine();
  in.clear();
  return 0;
}
