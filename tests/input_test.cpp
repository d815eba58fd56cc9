#include "input.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "thread_io.h"

namespace {

// A file in memory holding `text`, read from its start: what an Input over it
// leaves unread is what the file holds past its offset.
class InputFile {
 public:
  explicit InputFile(const std::string& text) : fd(::memfd_create("input", 0)) {
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "InputFile: memfd_create");
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
      throw std::system_error(errno, std::generic_category(), "InputFile: write");
    }
  }
  ~InputFile() { ::close(fd); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int descriptor() const { return fd; }

  // The bytes from the file's offset to its end.
  std::string rest() const {
    std::string left;
    char chunk[4096];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
      left.append(chunk, static_cast<std::size_t>(got));
    }
    return left;
  }

 private:
  int fd;
};

}  // namespace

TEST(Input, ReadsAnIntegerAsFormattedExtractionDoes) {
  struct Row {
    const char* name;
    std::string text;
    bool read;         // what readInteger returns
    int num;           // what it stores; 5 is the value it had
    bool atEnd;        // whether the read met the end of input
    std::string rest;  // what is left unread
  };
  const std::string tenThousandDigits(10000, '7');
  const Row rows[] = {
      {"a blank before", " 42 ", true, 42, false, " "},
      {"every white space before", " \t\n\v\f\r42\n", true, 42, false, "\n"},
      {"a plus sign", "+5 ", true, 5, false, " "},
      {"minus zero", "-0 ", true, 0, false, " "},
      {"two signs", "+-5 ", false, 0, false, "-5 "},
      {"a sign, then a blank", "- 5 ", false, 0, false, " 5 "},
      {"leading zeros", "007 ", true, 7, false, " "},
      {"the largest int", "2147483647 ", true, INT_MAX, false, " "},
      {"one past the largest", "2147483648 ", false, INT_MAX, false, " "},
      {"the smallest int", "-2147483648 ", true, INT_MIN, false, " "},
      {"one past the smallest", "-2147483649 ", false, INT_MIN, false, " "},
      {"ten times the largest", "21474836470 ", false, INT_MAX, false, " "},
      {"ten times the smallest", "-21474836480 ", false, INT_MIN, false, " "},
      {"2^64 + 1, which wraps to 1 in 64 bits", "18446744073709551617 ", false, INT_MAX, false,
       " "},
      {"ten thousand digits", tenThousandDigits + " ", false, INT_MAX, false, " "},
      {"ten thousand digits, negative", "-" + tenThousandDigits + " ", false, INT_MIN, false, " "},
      {"digits, then text", "12abc", true, 12, false, "abc"},
      {"digits, then the byte after '9'", "12:", true, 12, false, ":"},
      {"digits, then the byte before '0'", "12/", true, 12, false, "/"},
      {"the byte after '9' first", ":1", false, 0, false, ":1"},
      {"the byte before '0' first", "/1", false, 0, false, "/1"},
      {"a sign, then the byte before '0'", "-/1", false, 0, false, "/1"},
      {"the control byte before \\t", "\b5", false, 0, false, "\b5"},
      {"the control byte after \\r",
       "\x0e"
       "5",
       false, 0, false,
       "\x0e"
       "5"},
      {"the control byte before the blank",
       "\x1f"
       "5",
       false, 0, false,
       "\x1f"
       "5"},
      {"the byte after the blank", "!5", false, 0, false, "!5"},
      {"text", "abc 1", false, 0, false, "abc 1"},
      {"the end after a sign", "-", false, 0, true, ""},
      {"the end inside a number", "12", true, 12, true, ""},
      {"the end after white space", " \n", false, 5, true, ""},
      {"no input at all", "", false, 5, true, ""},
      {"a NUL byte",
       std::string("\0"
                   "5",
                   2),
       false, 0, false,
       std::string("\0"
                   "5",
                   2)},
      {"the byte 0xFF",
       "\xff"
       "5",
       false, 0, false,
       "\xff"
       "5"},
      {"a no-break space in Latin-1",
       "\xa0"
       "5",
       false, 0, false,
       "\xa0"
       "5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const InputFile file(row.text);
    {
      char storage[64];
      Input in(file.descriptor(), storage, sizeof storage);
      int num = 5;
      EXPECT_EQ(in.readInteger(num), row.read);
      EXPECT_EQ(num, row.num);
      EXPECT_EQ(in.atEnd(), row.atEnd);
      if (!row.read) {
        // Failed or ended, the input reads nothing more until clear().
        num = 5;
        EXPECT_FALSE(in.readInteger(num));
        EXPECT_EQ(num, 5);
      }
    }
    EXPECT_EQ(file.rest(), row.rest);
  }
}

// A failure stays until clear(): a read meanwhile takes nothing and stores
// nothing. skipLine() discards through the newline, across refills of a
// buffer shorter than the line, or to the end of input.
TEST(Input, StaysFailedUntilClearedAndSkipsLines) {
  const InputFile file("abc 1\nxyz 2\n3");
  char storage[4];
  Input in(file.descriptor(), storage, sizeof storage);
  int num = 5;
  EXPECT_FALSE(in.readInteger(num));
  num = 9;
  EXPECT_FALSE(in.readInteger(num));
  EXPECT_EQ(num, 9);
  in.clear();
  in.skipLine();
  EXPECT_FALSE(in.readInteger(num));  // "xyz"
  in.clear();
  in.skipLine();
  EXPECT_TRUE(in.readInteger(num));
  EXPECT_EQ(num, 3);
  EXPECT_TRUE(in.atEnd());
  EXPECT_FALSE(in.readInteger(num));
  EXPECT_EQ(num, 3);
  in.clear();
  in.skipLine();
  EXPECT_TRUE(in.atEnd());
}

// The end of input also stays until clear(), even where more input comes
// after it (a terminal's Ctrl-D, a file that grows): until then nothing is
// read, and after it reading starts again. The file grows as another
// writer's append would, leaving the offset where the read found the end.
TEST(Input, StaysEndedUntilCleared) {
  const InputFile file("");
  char storage[8];
  Input in(file.descriptor(), storage, sizeof storage);
  int num = 5;
  EXPECT_FALSE(in.readInteger(num));
  EXPECT_TRUE(in.atEnd());
  ASSERT_EQ(::pwrite(file.descriptor(), "7 8", 3, 0), 3);
  in.skipLine();
  EXPECT_FALSE(in.readInteger(num));
  EXPECT_EQ(num, 5);
  EXPECT_TRUE(in.atEnd());
  in.clear();
  EXPECT_FALSE(in.atEnd());
  EXPECT_TRUE(in.readInteger(num));
  EXPECT_EQ(num, 7);
}

// The dialogue's reads, compared with the standard library's formatted
// extraction on random text, over buffers so short that numbers and lines
// are split across refills: each read's result, value and end of input, and
// at last what is left unread. The alphabet holds the bytes beside each
// class (the control bytes around \t..\r and below the blank, '/' and ':'
// around the digits), and every tenth text ends with a number at an end of
// the range or just past it.
TEST(Input, MatchesTheStandardExtractionOnRandomText) {
  const std::string alphabet = std::string(" \t\n\r\b\x0e\x1f!+-0123456789/:xa\0\xff", 26);
  const char* const atTheEnds[] = {"2147483647",          "2147483648",  "21474836470",
                                   "-2147483648",         "-2147483649", "-21474836480",
                                   "18446744073709551617"};
  std::mt19937 random(20261221);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < length; ++i) {
      text += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    }
    if (round % 10 == 0)
      text +=
          std::string(" ") + atTheEnds[static_cast<std::size_t>(round / 10) % std::size(atTheEnds)];
    SCOPED_TRACE("text \"" + text + "\"");
    std::istringstream expected(text);
    const InputFile file(text);
    std::string steps;
    {
      char storage[8];
      const auto capacity = std::uniform_int_distribution<std::size_t>(1, sizeof storage)(random);
      Input in(file.descriptor(), storage, capacity);
      for (int step = 0; step < 8; ++step) {
        if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
          steps += "clear, skip line; ";
          in.clear();
          in.skipLine();
          expected.clear();
          expected.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else {
          steps += "read; ";
          int num = 5;
          int expectedNum = 5;
          const bool read = in.readInteger(num);
          const bool expectedRead = static_cast<bool>(expected >> expectedNum);
          ASSERT_EQ(read, expectedRead) << steps;
          ASSERT_EQ(num, expectedNum) << steps;
        }
        ASSERT_EQ(in.atEnd(), expected.eof()) << steps;
      }
    }
    expected.clear();
    const auto used = static_cast<std::size_t>(expected.tellg());
    EXPECT_EQ(file.rest(), text.substr(used)) << steps;
  }
}

// Standard input is read a buffer of 64 KiB at a time, not a byte a call: a
// line of a megabyte and a number after it take 18 reads (the last finds the
// end), and reading this thread's count takes a few more.
TEST(Input, StandardInputReadsWholeBuffers) {
  SKIP_WITHOUT_THREAD_IO();
  const InputFile file(std::string(1 << 20, 'x') + "\n5");
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(file.descriptor(), STDIN_FILENO), STDIN_FILENO);
  Input& in = standardInput();
  in.clear();
  const long readsBefore = ioCallsOfThisThread("syscr");
  in.skipLine();
  int num = 0;
  const bool read = in.readInteger(num);
  const long reads = ioCallsOfThisThread("syscr") - readsBefore;
  in.skipLine();  // to the end, so that nothing is left to hand back
  in.clear();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_TRUE(read);
  EXPECT_EQ(num, 5);
  EXPECT_LE(reads, 24);
}
