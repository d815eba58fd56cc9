#include "output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t firstCapacity = 256;

}  // namespace

// The message is formatted on the stack and written once, since memory or
// output may be what is missing; if standard error fails too, nothing is
// left to tell.
void fail(const char* problem, int error) {
  char message[256];
  // snprintf formats into the array without allocating.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int length = std::snprintf(message, sizeof message, "cyclefinder: %s: %s\n", problem,
                                   std::strerror(error));
  if (length > 0) {
    const auto size = std::min(static_cast<std::size_t>(length), sizeof message - 1);
    const ssize_t written = ::write(STDERR_FILENO, message, size);
    static_cast<void>(written);
  }
  std::exit(EXIT_FAILURE);
}

// The buffer is there from the start, so that no append has to ask.
Output::Output(int fileDescriptor)
    : fd(fileDescriptor), start(static_cast<char*>(std::malloc(firstCapacity))) {
  if (start == nullptr) fail("cannot hold a line of output", ENOMEM);
  next = start;
  end = start + firstCapacity;
}

Output::~Output() { std::free(start); }

// The buffer doubles until the text fits, so that a line of any length is
// still written in one piece.
void Output::grow(std::size_t length) {
  const auto used = static_cast<std::size_t>(next - start);
  auto larger = static_cast<std::size_t>(end - start);
  while (larger - used <= length) larger *= 2;
  void* const moved = std::realloc(start, larger);
  if (moved == nullptr) fail("cannot hold a line of output", ENOMEM);
  start = static_cast<char*>(moved);
  next = start + used;
  end = start + larger;
}

// Goes on with a write of `length` bytes from start whose first write(2)
// returned `count`: the one place where a write that took part of the text
// continues from where it stopped, and where a failed write is handled.
void Output::writeRest(ssize_t count, std::size_t length) {
  std::size_t written = 0;
  while (true) {
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      if (written == length) return;
    } else if (count == 0) {
      fail("write error on standard output", ENOSPC);  // a write that takes nothing: a full device
    } else if (errno != EINTR) {
      fail("write error on standard output", errno);
    }
    count = ::write(fd, start + written, length - written);
  }
}

Output& standardOutput() {
  static Output out(STDOUT_FILENO);
  return out;
}

void endRun(Output& out) {
  out << endLine;
  std::exit(EXIT_FAILURE);
}
