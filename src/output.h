#pragma once

#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>

// Output is where the program writes its dialogue. Text is assembled in a
// fixed buffer and reaches the system by write(2): a line when it ends, an
// unfinished line such as a prompt when flush() is called before a read, and
// a piece of a line when the buffer fills, so that a line that fits is
// written whole and memory does not follow the longest line. Appending,
// inline, takes time proportional to the text. A write the system refuses
// ends the run with the reason on standard error. Text neither ended nor
// flushed is not written when the run ends; the program ends every line.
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
    if (text.size() >= room()) return appendInPieces(text.data(), text.size());
    std::memcpy(next, text.data(), text.size());
    next += text.size();
    return *this;
  }
  // Plain decimal, with a leading '-' when negative.
  Output& operator<<(int number) { return *this << static_cast<long long>(number); }
  Output& operator<<(long long number) {
    if (longestNumber >= room()) return appendNumberInPieces(number);
    next = putNumber(next, number);
    return *this;
  }
  // A character is not a number: without this, 'x' would print as 120.
  Output& operator<<(char) = delete;
  // Adds the newline and writes the line.
  Output& operator<<(EndLine /*end*/) {
    expect(next < end);  // every append leaves this byte free
    *next++ = '\n';
    write();
    return *this;
  }

  // Writes a list: `write(put)` calls put(number, separator) for each of at
  // most `count` numbers from 0 to `largest`, each with a separator of two
  // characters. Where the longest such list fits with the byte a line's end
  // needs, room is checked once and each number copied, else each appended.
  template <typename Write>
  [[gnu::always_inline]] void writeNumbers(std::size_t count, int largest, const Write& write) {
    // The count is bounded first, so that the product cannot wrap.
    if (count >= static_cast<std::size_t>(end - start) || count * itemWidth(largest) >= room()) {
      Append append{this};
      write(append);
    } else if (largest < smallNumberCount) {
      putAll<true>(write);
    } else {
      putAll<false>(write);
    }
  }

  // Writes what is assembled without ending the line.
  void flush() {
    if (next != start) write();
  }
  // Writes what is assembled and closes the descriptor: a file system may
  // report a write it could not keep only at close(2), a lost write too.
  void close();

 private:
  // Puts each number, 0 or more (and of the table where smallOnly), and the
  // two characters of its separator where room was found for them: digits
  // from the table, or past it two at a time, as {fmt} writes numbers.
  template <bool smallOnly>
  struct Put {
    char* at;
    void operator()(int number, const char (&separator)[3]) {
      expect(number >= 0 && (!smallOnly || number < smallNumberCount));
      if (smallOnly || number < smallNumberCount) {
        // One move of four bytes; the separator goes over what follows the digits.
        const SmallNumber& text = tables.smallNumbers[number];
        std::memcpy(at, &text, sizeof text);
        at += text.length;
      } else {
        at = putDigits(at, static_cast<unsigned>(number));
      }
      std::memcpy(at, separator, 2);
      at += 2;
    }
  };
  template <bool smallOnly, typename Write>
  [[gnu::always_inline]] void putAll(const Write& write) {
    Put<smallOnly> put{next};
    write(put);
    expect(next <= put.at && put.at < end);
    next = put.at;
  }
  struct Append {
    Output* out;
    void operator()(int number, const char (&separator)[3]) const {
      *out << number << std::string_view(separator, 2);
    }
  };

  static constexpr std::size_t longestNumber = 1 + 19;  // a sign and the digits of 2^63

  // The decimal text of 0..999, the first `length` of the three digits, so
  // that each id of a graph of up to 1,000 vertices is a copy of four bytes.
  static constexpr int smallNumberCount = 1000;
  struct SmallNumber {
    char digits[3];
    unsigned char length;
  };
  static_assert(sizeof(SmallNumber) == 4, "an entry is copied as one move of four bytes");
  // Plain arrays: std::array's operator[] is checked where the library's
  // assertions are on, which would bring in the C++ runtime's library.
  struct Tables {
    SmallNumber smallNumbers[smallNumberCount];
    char digitPairs[200];  // "00", "01", ... "99", side by side
    unsigned long long zeroOrPowersOfTen[20];
  };
  static constexpr Tables makeTables();
  static const Tables tables;

  // The most bytes Put writes for a number up to `largest` and its separator:
  // a table entry's copy of four bytes ends within three digits and the two.
  static std::size_t itemWidth(int largest) {
    if (largest < smallNumberCount) return 3 + 2;
    return static_cast<std::size_t>(digitCount(static_cast<unsigned>(largest))) + 2;
  }
  // The number of digits of `value`: the bit length gives the count or one
  // more, and one comparison tells which, as {fmt} counts them.
  static int digitCount(unsigned long long value) {
    const int guess = ((64 - __builtin_clzll(value | 1)) * 1233) >> 12;  // bits times log10(2)
    return guess + (value >= tables.zeroOrPowersOfTen[guess] ? 1 : 0);
  }
  // Puts the decimal digits of `value` at `at`; returns where they end. A
  // value that fits in 32 bits is divided in 32 bits, which is cheaper.
  template <typename Unsigned>
  static char* putDigits(char* at, Unsigned value) {
    char* const digitsEnd = at + digitCount(value);
    char* digits = digitsEnd;
    for (; value >= 10; value /= 100) {
      digits -= 2;
      std::memcpy(digits, &tables.digitPairs[2 * (value % 100)], 2);
    }
    if (digits != at) digits[-1] = digit(static_cast<int>(value));  // an odd count's first
    return digitsEnd;
  }
  static constexpr char digit(int number) { return static_cast<char>('0' + (number % 10)); }
  static char* putNumber(char* at, long long number) {
    const auto value = static_cast<unsigned long long>(number);
    const unsigned long long magnitude = number < 0 ? 0 - value : value;
    if (number < 0) *at++ = '-';
    if (magnitude <= UINT_MAX) return putDigits(at, static_cast<unsigned>(magnitude));
    return putDigits(at, magnitude);
  }

  // Checks the buffer's invariants where asserts are on, ending the run by a
  // trap: assert's message would carry the source's path into the program.
  static void expect([[maybe_unused]] bool invariant) {
#ifndef NDEBUG
    if (!invariant) __builtin_trap();
#endif
  }

  // The bytes free: sizes are compared, so that no pointer past the end is formed.
  std::size_t room() const { return static_cast<std::size_t>(end - next); }

  // Fills the buffer, writes it out and goes on, for text that does not fit.
  Output& appendInPieces(const char* text, std::size_t length);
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
// for `error`, to standard error and ends the run with exit status 1, since
// going on when standard input or output fails would report a completed run.
[[noreturn]] void fail(const char* problem, int error);
// The same, for a problem that has no reason from the system.
[[noreturn]] void fail(const char* problem);
