#include "line_writer.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Standard output is gone (a full disk, a closed reader with SIGPIPE ignored):
// going on would only lose more, so the run ends the way Unix tools end.
[[noreturn]] void failOutput(int error) {
  std::cerr << "cyclefinder: write error on standard output";
  if (error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << '\n';
  std::exit(EXIT_FAILURE);
}

void put(const char* text, std::size_t length) {
  const auto size = static_cast<std::streamsize>(length);
  if (std::cout.rdbuf()->sputn(text, size) != size) failOutput(errno);
}

}  // namespace

LineWriter::~LineWriter() { send(); }

LineWriter& LineWriter::operator<<(const char* text) {
  append(text, std::strlen(text));
  return *this;
}

LineWriter& LineWriter::operator<<(int number) { return *this << static_cast<long long>(number); }

LineWriter& LineWriter::operator<<(long long number) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  append(digits, static_cast<std::size_t>(result.ptr - digits));
  return *this;
}

void LineWriter::endLine() {
  append("\n", 1);
  send();
  // A prompt flushed by a read reports its failure only through the stream.
  if (std::cout.rdbuf()->pubsync() != 0 || std::cout.bad()) failOutput(errno);
}

void LineWriter::send() {
  if (used == 0) return;
  put(buffer, used);
  used = 0;
}

void LineWriter::append(const char* text, std::size_t length) {
  if (length > capacity - used) {
    send();
    // Text longer than the whole buffer goes straight on.
    if (length > capacity) {
      put(text, length);
      return;
    }
  }
  std::memcpy(buffer + used, text, length);
  used += length;
}
