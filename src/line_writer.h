#pragma once

#include <cstddef>

// LineWriter assembles a piece of standard output in a small buffer and hands
// it to std::cout's buffer in one call. endLine() adds the newline, hands the
// line on and flushes, so every finished line reaches the system at once and
// costs one copy and one write; send() hands on text that stays on its line,
// such as a prompt, which the next read from std::cin flushes. Each operation
// takes time proportional to the text it writes. A write that fails ends the
// run with a message on standard error and exit status 1, so no output is
// ever lost silently.
class LineWriter {
 public:
  LineWriter() = default;
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // Sends whatever is still buffered.
  ~LineWriter();

  LineWriter& operator<<(const char* text);
  LineWriter& operator<<(int number);
  LineWriter& operator<<(long long number);

  // Writes a newline, hands the line on and flushes standard output.
  void endLine();
  // Hands the buffered text on without ending the line or flushing.
  void send();

 private:
  void append(const char* text, std::size_t length);

  static constexpr std::size_t capacity = 256;
  char buffer[capacity];
  std::size_t used = 0;
};
