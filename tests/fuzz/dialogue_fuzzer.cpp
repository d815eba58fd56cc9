// Feeds each fuzz input to the console dialogue as its standard input and
// discards what it writes: a crash, a hang or a sanitizer report is a fault.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

int cyclefinderMain();

namespace {

// Accepts and forgets everything written to it.
class Sink : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The first formatted extraction, exactly as the dialogue reads the count.
int vertexCountOf(const std::string& input) {
  std::istringstream in(input);
  int N = 5;
  in >> N;
  return N;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Done once here, since the first call replaces the standard streams'
  // buffers and would undo the swap below.
  std::ios::sync_with_stdio(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // A negative count ends the process by design (std::exit), and a huge one
  // only costs allocation and search time: neither finds anything new.
  const int N = vertexCountOf(input);
  if (N < 0 || N > 64) return 0;

  std::stringbuf in(input, std::ios::in);
  Sink out;
  // rdbuf() also clears the state the previous input left on std::cin.
  std::streambuf* const savedIn = std::cin.rdbuf(&in);
  std::streambuf* const savedOut = std::cout.rdbuf(&out);
  cyclefinderMain();
  std::cin.rdbuf(savedIn);
  std::cout.rdbuf(savedOut);
  return 0;
}
