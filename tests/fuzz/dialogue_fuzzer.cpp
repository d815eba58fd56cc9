// Feeds each fuzz input to the console dialogue as its standard input and
// discards what it writes: a crash, a hang or a sanitizer report is a fault.

#include <fcntl.h>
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The dialogue writes to file descriptor 1 itself; libFuzzer reports on 2.
  const int discard = ::open("/dev/null", O_WRONLY);
  ::dup2(discard, STDOUT_FILENO);
  ::close(discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // A negative count ends the process by design (std::exit), and a huge one
  // only costs allocation and search time: neither finds anything new.
  const int N = vertexCountOf(input);
  if (N < 0 || N > 64) return 0;

  std::stringbuf in(input, std::ios::in);
  // rdbuf() also clears the state the previous input left on the stream.
  std::streambuf* const savedIn = standardInput().rdbuf(&in);
  cyclefinderMain();
  standardInput().rdbuf(savedIn);
  return 0;
}
