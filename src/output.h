#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Output is where the program writes its dialogue. Text is assembled in one
// buffer, which grows to hold the longest line, and reaches the system in one
// write(2): a line when it ends, or an unfinished line such as a prompt when
// flush() is called before a read. Appending takes time proportional to the
// text. A write the system refuses ends the run (endRun), so no output is
// ever lost silently.
class Output {
 public:
  // Marks the end of a line: `out << "text" << endLine` writes the line.
  struct EndLine {};

  explicit Output(int fileDescriptor) : fd(fileDescriptor) {}
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Output& operator<<(std::string_view text) {
    makeRoom(text.size());
    std::memcpy(buffer + used, text.data(), text.size());
    used += text.size();
    return *this;
  }
  // Plain decimal, with a leading '-' when negative.
  Output& operator<<(int number);
  Output& operator<<(long long number);
  // Adds the newline and writes the line.
  Output& operator<<(EndLine end);

  // Writes what is assembled without ending the line.
  void flush();

 private:
  void makeRoom(std::size_t length) {
    if (buffer == nullptr || capacity - used < length) grow(length);
  }
  void grow(std::size_t length);
  void write();
  [[noreturn]] void fail(std::string_view problem, int error);

  int fd;
  char* buffer = nullptr;
  std::size_t used = 0;
  std::size_t capacity = 0;
};

inline constexpr Output::EndLine endLine{};

// The program's standard output: the one Output that the dialogue, the graph
// and the search write to.
Output& standardOutput();

// Writes the line that `out` holds and ends the run with exit status 1: how
// the program stops when it cannot go on.
[[noreturn]] void endRun(Output& out);
