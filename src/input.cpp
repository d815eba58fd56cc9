#include "input.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <istream>

#include "output.h"

InputBuffer::InputBuffer(int fileDescriptor, char* storage, std::size_t capacity)
    : fd(fileDescriptor), buffer(storage), bufferSize(capacity) {}

// On a pipe or a terminal the seek fails and nothing changes; what was read
// ahead there is gone, as with any reader.
InputBuffer::~InputBuffer() {
  const off_t unused = egptr() - gptr();
  if (unused > 0) ::lseek(fd, -unused, SEEK_CUR);
}

InputBuffer::int_type InputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t count = ::read(fd, buffer, bufferSize);
  while (count < 0 && errno == EINTR) count = ::read(fd, buffer, bufferSize);
  if (count < 0) fail("read error on standard input", errno);
  if (count == 0) return traits_type::eof();
  setg(buffer, buffer, buffer + count);
  return traits_type::to_int_type(*gptr());
}

// The storage is zero-initialised before the program starts, at no cost: a
// page of it becomes resident only when input reaches it.
std::istream& standardInput() {
  static char storage[65536];
  static InputBuffer buffer(STDIN_FILENO, storage, sizeof storage);
  static std::istream in(&buffer);
  return in;
}
