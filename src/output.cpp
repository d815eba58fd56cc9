#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The longest number in decimal: digits10 + 1 digits and a sign.
constexpr std::size_t maxNumberLength = std::numeric_limits<long long>::digits10 + 2;

}  // namespace

Output::~Output() { std::free(buffer); }

Output& Output::operator<<(int number) {
  makeRoom(maxNumberLength);
  used = static_cast<std::size_t>(std::to_chars(buffer + used, buffer + capacity, number).ptr -
                                  buffer);
  return *this;
}

Output& Output::operator<<(long long number) {
  makeRoom(maxNumberLength);
  used = static_cast<std::size_t>(std::to_chars(buffer + used, buffer + capacity, number).ptr -
                                  buffer);
  return *this;
}

Output& Output::operator<<(EndLine /*end*/) {
  *this << "\n";
  write();
  return *this;
}

void Output::flush() {
  if (used > 0) write();
}

// The buffer doubles until the text fits, so that a line of any length is
// still written in one piece.
void Output::grow(std::size_t length) {
  std::size_t larger = capacity == 0 ? 256 : capacity;
  while (larger - used < length) larger *= 2;
  void* const moved = std::realloc(buffer, larger);
  if (moved == nullptr) fail("cannot hold a line of output", ENOMEM);
  buffer = static_cast<char*>(moved);
  capacity = larger;
}

// The one place where output reaches the system. A write may take only part
// of the text; the next one goes on from where it stopped.
void Output::write() {
  std::size_t written = 0;
  while (written < used) {
    const ssize_t count = ::write(fd, buffer + written, used - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count == 0) {
      fail("write error on standard output", ENOSPC);  // a write that takes nothing: a full device
    } else if (errno != EINTR) {
      fail("write error on standard output", errno);
    }
  }
  used = 0;
}

// Standard output is gone (a full disk, a reader that left with SIGPIPE
// ignored): going on would only lose more, so the run ends as Unix tools end.
void Output::fail(std::string_view problem, int error) {
  used = 0;
  // When standard error fails as well, nothing is left to tell.
  if (fd != STDOUT_FILENO) std::exit(EXIT_FAILURE);
  Output message(STDERR_FILENO);
  message << "cyclefinder: " << problem << ": " << std::strerror(error);
  endRun(message);
}

Output& standardOutput() {
  static Output out(STDOUT_FILENO);
  return out;
}

void endRun(Output& out) {
  out << endLine;
  std::exit(EXIT_FAILURE);
}
