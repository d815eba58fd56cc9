#include "input.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "output.h"

namespace {

bool isSpace(int c) { return c == ' ' || ('\t' <= c && c <= '\r'); }
bool isDigit(int c) { return '0' <= c && c <= '9'; }

// The one Input of the program; its storage is zero-initialised before the
// program starts, at no cost: a page of it becomes resident only when input
// reaches it. Its destructor runs from the C library's exit(), which a
// return from main calls too, not through the C++ runtime
// (-fno-use-cxa-atexit: CMakeLists.txt).
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
char standardInputStorage[65536];
Input standardInputObject(STDIN_FILENO, standardInputStorage, sizeof standardInputStorage);
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

// On a pipe or a terminal the seek fails and nothing changes; what was read
// ahead there is gone, as with any reader.
Input::~Input() {
  const off_t unused = end - next;
  if (unused > 0) ::lseek(fd, -unused, SEEK_CUR);
}

bool Input::readInteger(int& num) {
  if (failed || ended) {
    failed = true;
    return false;
  }
  int c = peek();
  while (isSpace(c)) {
    ++next;
    c = peek();
  }
  if (c == noByte) {
    failed = true;
    return false;
  }
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    ++next;
    c = peek();
  }
  if (!isDigit(c)) {
    num = 0;
    failed = true;
    return false;
  }
  // Every digit is taken, however many; the value stops growing once it is
  // past the range, so that it cannot overflow.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long magnitude = 0;
  while (isDigit(c)) {
    if (magnitude <= limit) magnitude = magnitude * 10 + (c - '0');
    ++next;
    c = peek();
  }
  if (magnitude > limit) {
    num = negative ? INT_MIN : INT_MAX;
    failed = true;
    return false;
  }
  num = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

void Input::skipLine() {
  while (peek() != noByte) {
    const auto rest = static_cast<std::size_t>(end - next);
    char* const newline = static_cast<char*>(std::memchr(next, '\n', rest));
    if (newline != nullptr) {
      next = newline + 1;
      return;
    }
    next = end;
  }
}

bool Input::refill() {
  ssize_t count = ::read(fd, buffer, bufferSize);
  while (count < 0 && errno == EINTR) count = ::read(fd, buffer, bufferSize);
  if (count < 0) fail("read error on standard input", errno);
  if (count == 0) {
    ended = true;
    return false;
  }
  next = buffer;
  end = buffer + count;
  return true;
}

Input& standardInput() { return standardInputObject; }
