#include "output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The one Output of the program; its storage costs nothing until text reaches it.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
char standardOutputStorage[65536];
Output standardOutputObject(STDOUT_FILENO, standardOutputStorage, sizeof standardOutputStorage);
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The message is formatted on the stack and written once, since output may
// be what is missing; if standard error fails too, nothing is left to tell.
[[noreturn]] void failWith(const char* problem, const char* reason) {
  char message[256];
  // NOLINTBEGIN(cppcoreguidelines-pro-type-vararg): snprintf formats into the array, no allocation
  const int length =
      reason == nullptr
          ? std::snprintf(message, sizeof message, "cyclefinder: %s\n", problem)
          : std::snprintf(message, sizeof message, "cyclefinder: %s: %s\n", problem, reason);
  // NOLINTEND(cppcoreguidelines-pro-type-vararg)
  if (length > 0) {
    const auto size = std::min(static_cast<std::size_t>(length), sizeof message - 1);
    const ssize_t written = ::write(STDERR_FILENO, message, size);
    static_cast<void>(written);
  }
  std::exit(EXIT_FAILURE);
}

}  // namespace

constexpr Output::Tables Output::makeTables() {
  Tables made{};
  for (int number = 0; number < smallNumberCount; ++number) {
    SmallNumber& text = made.smallNumbers[number];
    text.length = 1;
    for (int rest = number / 10; rest > 0; rest /= 10) ++text.length;
    for (int at = text.length, rest = number; at > 0; rest /= 10) text.digits[--at] = digit(rest);
  }
  // Each pair's tens, then its units.
  for (int at = 0; at < 200; ++at) made.digitPairs[at] = digit(at % 2 == 0 ? at / 20 : at / 2);
  // The first is 0 rather than 1, so that 0 counts as a digit.
  for (unsigned long long power = 10, at = 1; at < 20; power *= 10, ++at) {
    made.zeroOrPowersOfTen[at] = power;
  }
  return made;
}

// Built into read-only data by the compiler, before any constructor runs (constexpr sees to it).
constexpr Output::Tables Output::tables = makeTables();

void fail(const char* problem, int error) { failWith(problem, std::strerror(error)); }
void fail(const char* problem) { failWith(problem, nullptr); }

// Each piece fills the buffer; what is left fits with a byte to spare.
Output& Output::appendInPieces(const char* text, std::size_t length) {
  while (length >= room()) {
    const std::size_t piece = room();
    std::memcpy(next, text, piece);
    next = end;
    write();
    text += piece;
    length -= piece;
  }
  if (length > 0) {
    std::memcpy(next, text, length);
    next += length;
  }
  return *this;
}

Output& Output::appendNumberInPieces(long long number) {
  char digits[longestNumber];
  return appendInPieces(digits, static_cast<std::size_t>(putNumber(digits, number) - digits));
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

void Output::close() {
  flush();
  if (::close(fd) != 0) fail("write error on standard output", errno);
}

Output& standardOutput() { return standardOutputObject; }

void endRun(Output& out) {
  out << endLine;
  std::exit(EXIT_FAILURE);
}
