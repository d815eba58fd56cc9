#pragma once

#include <unistd.h>

#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

// Output is where the program writes its dialogue. Text is assembled in one
// buffer, which grows to hold the longest line, and reaches the system in one
// write(2): a line when it ends, or an unfinished line such as a prompt when
// flush() is called before a read. Appending takes time proportional to the
// text; the appends are inline so that they compile into the printing loops.
// A write the system refuses, or a line that memory cannot hold, ends the run
// with the reason on standard error. Text that neither ended a line nor was
// flushed is dropped when the Output goes away; the program ends every line.
class Output {
 public:
  // Marks the end of a line: `out << "text" << endLine` writes the line.
  struct EndLine {};

  explicit Output(int fileDescriptor);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Output& operator<<(std::string_view text) {
    // An empty view may hold no pointer at all, which memcpy must not get.
    if (text.empty()) return *this;
    makeRoom(text.size());
    std::memcpy(next, text.data(), text.size());
    next += text.size();
    return *this;
  }
  // Plain decimal, with a leading '-' when negative.
  Output& operator<<(int number) { return appendNumber(number); }
  Output& operator<<(long long number) { return appendNumber(number); }
  // A character is not a number: without this, 'x' would print as 120.
  Output& operator<<(char) = delete;
  // Adds the newline and writes the line.
  Output& operator<<(EndLine /*end*/) {
    assert(next < end);  // makeRoom always leaves this byte free
    *next++ = '\n';
    write();
    return *this;
  }

  // Writes what is assembled without ending the line.
  void flush() {
    if (next != start) write();
  }

 private:
  // The longest number in decimal: digits10 + 1 digits and a sign.
  static constexpr std::size_t maxNumberLength = std::numeric_limits<long long>::digits10 + 2;

  template <typename Integer>
  Output& appendNumber(Integer number) {
    makeRoom(maxNumberLength);
    next = std::to_chars(next, next + maxNumberLength, number).ptr;
    return *this;
  }

  // Makes room for `length` more bytes and one to spare, for the newline that
  // ends the line. Sizes are compared, not pointers: a pointer past the
  // buffer's end is never formed.
  void makeRoom(std::size_t length) {
    assert(next < end);
    if (length >= static_cast<std::size_t>(end - next)) grow(length);
  }
  void grow(std::size_t length);

  // Writes the assembled text and empties the buffer. Nearly always the
  // first write(2) takes it all; when it does not, writeRest() goes on.
  void write() {
    const auto length = static_cast<std::size_t>(next - start);
    next = start;
    const ssize_t count = ::write(fd, start, length);
    if (count != static_cast<ssize_t>(length)) writeRest(count, length);
  }
  void writeRest(ssize_t count, std::size_t length);

  int fd;
  char* start = nullptr;  // the text assembled so far is [start, next)
  char* next = nullptr;
  char* end = nullptr;  // the end of the buffer
};

inline constexpr Output::EndLine endLine{};

// The program's standard output: the one Output that the dialogue, the graph
// and the search write to.
Output& standardOutput();

// Writes the line that `out` holds and ends the run with exit status 1: how
// the dialogue stops when it cannot go on.
[[noreturn]] void endRun(Output& out);

// Writes "cyclefinder: PROBLEM: REASON", the reason being the system's text
// for `error`, to standard error and ends the run with exit status 1: how the
// program stops when standard input or output fails, or memory for a line
// runs out, since going on would report a failure as a completed run.
[[noreturn]] void fail(const char* problem, int error);
