#pragma once

#include <cstddef>
#include <cstring>
#include <streambuf>
#include <string_view>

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

  // A string literal, whose length is known when compiling.
  template <std::size_t size>
  LineWriter& operator<<(const char (&text)[size]) {
    append(text, size - 1);
    return *this;
  }
  LineWriter& operator<<(std::string_view text);
  LineWriter& operator<<(int number);
  LineWriter& operator<<(long long number);

  // Writes a newline, hands the line on and flushes standard output.
  void endLine();
  // Hands the buffered text on without ending the line or flushing.
  void send();

 private:
  static constexpr std::size_t capacity = 256;

  void append(const char* text, std::size_t length) {
    if (length > capacity - used) {
      appendBeyondBuffer(text, length);
      return;
    }
    std::memcpy(buffer + used, text, length);
    used += length;
  }
  void appendBeyondBuffer(const char* text, std::size_t length);
  template <typename Integer>
  void appendNumber(Integer number);

  char buffer[capacity] = {};
  std::size_t used = 0;
};

// While it lives, a StandardOutput is std::cout's buffer. It collects what
// LineWriter hands on and passes it to write(2) when flushed, so a flushed
// line costs one system call and little else.
class StandardOutput : public std::streambuf {
 public:
  StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;
  // Flushes and gives std::cout back its previous buffer.
  ~StandardOutput() override;

 protected:
  // writeOut(), for a flush: -1 when the system refuses the text.
  int sync() override;
  int_type overflow(int_type ch) override;
  // Copies text that fits in one step: std::streambuf's general loop costs
  // some thirty instructions more for every line.
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  // Writes out everything collected, telling whether the system took it all.
  bool writeOut();

  std::streambuf* previous;
  char storage[8192] = {};
};
