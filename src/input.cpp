#include "input.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <istream>

#include "output.h"

InputBuffer::InputBuffer(int fileDescriptor) : fd(fileDescriptor) {}

// On a pipe or a terminal the seek fails and nothing changes; what was read
// ahead there is gone, as with any reader.
InputBuffer::~InputBuffer() {
  const off_t unused = egptr() - gptr();
  if (unused > 0) ::lseek(fd, -unused, SEEK_CUR);
}

InputBuffer::int_type InputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t count = ::read(fd, buffer, sizeof buffer);
  while (count < 0 && errno == EINTR) count = ::read(fd, buffer, sizeof buffer);
  if (count < 0) fail("read error on standard input", errno);
  if (count == 0) return traits_type::eof();
  setg(buffer, buffer, buffer + count);
  return traits_type::to_int_type(*gptr());
}

std::istream& standardInput() {
  static InputBuffer buffer(STDIN_FILENO);
  static std::istream in(&buffer);
  return in;
}
