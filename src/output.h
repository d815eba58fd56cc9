#pragma once

#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

// Output is where the program writes its dialogue. Text is assembled in a
// buffer of fixed size and reaches the system by write(2): a line when it
// ends, an unfinished line such as a prompt when flush() is called before a
// read, and a piece of a line when the buffer fills, so that a line that
// fits in the buffer is written whole and memory does not follow the
// longest line. Appending takes time proportional to the text; the appends
// are inline so that they compile into the printing loops. A write the
// system refuses ends the run with the reason on standard error. Text that
// neither ended a line nor was flushed is not written when the run ends;
// the program ends every line.
class Output {
 public:
  // Marks the end of a line: `out << "text" << endLine` writes the line.
  struct EndLine {};

  // Writes to `fileDescriptor` through the `capacity` bytes at `storage`
  // (at least one), which outlive the Output.
  constexpr Output(int fileDescriptor, char* storage, std::size_t capacity)
      : fd(fileDescriptor), start(storage), next(storage), end(storage + capacity) {}
  ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Output& operator<<(std::string_view text) {
    // An empty view may hold no pointer at all, which memcpy must not get.
    if (text.empty()) return *this;
    if (text.size() >= room()) return appendInPieces(text);
    std::memcpy(next, text.data(), text.size());
    next += text.size();
    return *this;
  }
  // Plain decimal, with a leading '-' when negative.
  Output& operator<<(int number) { return appendNumber(number); }
  Output& operator<<(long long number) { return appendNumber(number); }
  // A character is not a number: without this, 'x' would print as 120.
  Output& operator<<(char) = delete;
  // The numbers whose digits come from a table: 0..smallNumberCount-1.
  static constexpr int smallNumberCount = 512;
  // The most bytes putSmallNumberThen() and putNumberThen() write: three
  // digits, or the ten of the largest int, and a separator.
  static constexpr std::size_t longestSmallItem = 3 + 2;
  static constexpr std::size_t longestItem = std::numeric_limits<int>::digits10 + 1 + 2;

  // Whether `bytes` more fit with the byte a line's end needs left free.
  bool hasRoomFor(std::size_t bytes) const { return bytes < room(); }
  // Where the next text goes, for text whose room hasRoomFor() has made
  // sure of: what is written there is taken by commit().
  char* position() const { return next; }
  // Takes the text written from position() up to `textEnd`.
  void commit(char* textEnd) {
    expect(next <= textEnd && textEnd < end);
    next = textEnd;
  }
  // Writes `number`, one of 0..smallNumberCount-1, and the two characters
  // of `separator` at `at`, as an item or a label of an adjacency list, and
  // returns where they end.
  static char* putSmallNumberThen(char* at, int number, const char (&separator)[3]) {
    // The entry is copied whole, as one move of four bytes; the separator
    // goes over whatever follows the digits.
    const SmallNumber& text = smallNumbers.entries[static_cast<unsigned>(number)];
    std::memcpy(at, &text, sizeof text);
    std::memcpy(at + text.length, separator, 2);
    return at + text.length + 2;
  }
  // Writes `number`, 0 or more, and the two characters of `separator` at
  // `at`, as putSmallNumberThen() does; beyond the table, two digits at a time
  // from the table of the pairs 00..99, as {fmt} writes numbers.
  static char* putNumberThen(char* at, int number, const char (&separator)[3]) {
    if (number < smallNumberCount) return putSmallNumberThen(at, number, separator);
    auto rest = static_cast<unsigned>(number);
    int length = 3;  // a number past the table has three digits or more
    for (unsigned long long bound = 1000; rest >= bound; bound *= 10) ++length;
    char* const digitsEnd = at + length;
    char* digits = digitsEnd;
    for (; rest >= 100; rest /= 100) {
      digits -= 2;
      std::memcpy(digits, &digitPairs.entries[std::size_t{2} * (rest % 100)], 2);
    }
    if (rest >= 10) {
      std::memcpy(digits - 2, &digitPairs.entries[std::size_t{2} * rest], 2);
    } else {
      digits[-1] = static_cast<char>('0' + rest);
    }
    std::memcpy(digitsEnd, separator, 2);
    return digitsEnd + 2;
  }

  // Appends `number` and the two characters of `separator`, with one room
  // check where the number is 0 or more.
  Output& appendNumberThen(int number, const char (&separator)[3]) {
    if (number < 0 || !hasRoomFor(longestItem))
      return *this << number << std::string_view(separator, 2);
    next = putNumberThen(next, number, separator);
    return *this;
  }

  // Adds the newline and writes the line.
  Output& operator<<(EndLine /*end*/) {
    expect(next < end);  // every append leaves this byte free
    *next++ = '\n';
    write();
    return *this;
  }

  // Writes what is assembled without ending the line.
  void flush() {
    if (next != start) write();
  }
  // Writes what is assembled and closes the descriptor. A file system may
  // report a write it could not keep only at close(2), so a close that
  // fails is a lost write.
  void close();

 private:
  // The longest number in decimal: digits10 + 1 digits and a sign.
  static constexpr std::size_t maxNumberLength = std::numeric_limits<long long>::digits10 + 2;

  // The decimal text of 0..511: the first `length` of the three digits. The
  // table is kept to 2 KiB, so that the read-only data a run maps stays
  // small (bench/README.md).
  struct SmallNumber {
    char digits[3];
    unsigned char length;
  };
  static_assert(sizeof(SmallNumber) == 4, "an entry is copied as one move of four bytes");
  // Plain arrays: std::array's operator[] is checked where the library's
  // assertions are on, which would bring in the C++ runtime's library.
  struct SmallNumbers {
    SmallNumber entries[smallNumberCount];
  };
  static constexpr SmallNumbers smallNumberTable();
  static const SmallNumbers smallNumbers;
  // "00", "01", ... "99", side by side.
  struct DigitPairs {
    char entries[200];
  };
  static constexpr DigitPairs digitPairTable();
  static const DigitPairs digitPairs;

  // Checks the buffer's invariant where asserts are on, ending the run by a
  // trap: assert's message would carry the source's path into the program.
  static void expect([[maybe_unused]] bool invariant) {
#ifndef NDEBUG
    if (!invariant) __builtin_trap();
#endif
  }

  // The bytes free in the buffer. Sizes are compared, not pointers: a
  // pointer past the buffer's end is never formed.
  std::size_t room() const { return static_cast<std::size_t>(end - next); }

  template <typename Integer>
  Output& appendNumber(Integer number) {
    if (maxNumberLength >= room()) return appendNumberInPieces(number);
    next = std::to_chars(next, next + maxNumberLength, number).ptr;
    return *this;
  }
  // Fill the buffer, write it out and go on, for text that does not fit.
  Output& appendInPieces(std::string_view text);
  Output& appendNumberInPieces(long long number);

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
  char* start;  // the text assembled so far is [start, next)
  char* next;
  char* end;  // the end of the buffer
};

inline constexpr Output::EndLine endLine{};

// The program's standard output: the one Output, over file descriptor 1,
// that the dialogue, the graph and the search write to.
Output& standardOutput();

// Writes the line that `out` holds and ends the run with exit status 1: how
// the dialogue stops when it cannot go on.
[[noreturn]] void endRun(Output& out);

// Writes "cyclefinder: PROBLEM: REASON", the reason being the system's text
// for `error`, to standard error and ends the run with exit status 1: how the
// program stops when standard input or output fails, since going on would
// report a failure as a completed run.
[[noreturn]] void fail(const char* problem, int error);
// The same, for a problem that has no reason from the system.
[[noreturn]] void fail(const char* problem);
