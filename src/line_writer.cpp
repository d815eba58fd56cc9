#include "line_writer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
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

// Room for any int or long long in decimal, sign included.
constexpr std::size_t maxDigits = 20;

}  // namespace

LineWriter::~LineWriter() { send(); }

LineWriter& LineWriter::operator<<(std::string_view text) {
  append(text.data(), text.size());
  return *this;
}

LineWriter& LineWriter::operator<<(int number) {
  appendNumber(number);
  return *this;
}

LineWriter& LineWriter::operator<<(long long number) {
  appendNumber(number);
  return *this;
}

template <typename Integer>
void LineWriter::appendNumber(Integer number) {
  if (capacity - used < maxDigits) send();
  const char* const end = std::to_chars(buffer + used, buffer + capacity, number).ptr;
  used = static_cast<std::size_t>(end - buffer);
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

void LineWriter::appendBeyondBuffer(const char* text, std::size_t length) {
  send();
  // Text longer than the whole buffer goes straight on.
  if (length > capacity) {
    put(text, length);
    return;
  }
  std::memcpy(buffer, text, length);
  used = length;
}

StandardOutput::StandardOutput() : previous(std::cout.rdbuf(this)) {
  setp(storage, storage + sizeof storage);
}

StandardOutput::~StandardOutput() {
  writeOut();
  std::cout.rdbuf(previous);
}

int StandardOutput::sync() { return writeOut() ? 0 : -1; }

bool StandardOutput::writeOut() {
  const char* next = pbase();
  while (next < pptr()) {
    const ssize_t written = ::write(STDOUT_FILENO, next, static_cast<std::size_t>(pptr() - next));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
  }
  setp(storage, storage + sizeof storage);
  return true;
}

StandardOutput::int_type StandardOutput::overflow(int_type ch) {
  if (sync() != 0) return traits_type::eof();
  if (!traits_type::eq_int_type(ch, traits_type::eof())) sputc(traits_type::to_char_type(ch));
  return traits_type::not_eof(ch);
}

std::streamsize StandardOutput::xsputn(const char* text, std::streamsize count) {
  if (count > epptr() - pptr()) return std::streambuf::xsputn(text, count);
  std::memcpy(pptr(), text, static_cast<std::size_t>(count));
  pbump(static_cast<int>(count));
  return count;
}
