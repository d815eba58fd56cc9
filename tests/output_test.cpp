#include "output.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "output_capture.h"
#include "thread_io.h"

TEST(Output, WritesNumbersInPlainDecimal) {
  struct Row {
    const char* name;
    long long number;
    const char* text;
  };
  const Row rows[] = {
      {"zero", 0, "0"},
      {"negative", -7, "-7"},
      {"positive", 42, "42"},
      {"smallest int", INT_MIN, "-2147483648"},
      {"largest int", INT_MAX, "2147483647"},
      {"below int", static_cast<long long>(INT_MIN) - 1, "-2147483649"},
      {"smallest long long", LLONG_MIN, "-9223372036854775808"},
      {"largest long long", LLONG_MAX, "9223372036854775807"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(outputOf([&] { standardOutput() << row.number << endLine; }),
              std::string(row.text) + "\n");
    if (INT_MIN <= row.number && row.number <= INT_MAX) {
      const int asInt = static_cast<int>(row.number);
      EXPECT_EQ(outputOf([&] { standardOutput() << asInt << endLine; }),
                std::string(row.text) + "\n");
    }
  }
}

// The digits are counted from the number's bit length: each count of digits
// and each bit length begins and ends a range that must come out whole.
TEST(Output, WritesNumbersOnEitherSideOfEachCountOfDigits) {
  std::vector<long long> numbers;
  for (long long power = 10;; power *= 10) {
    numbers.insert(numbers.end(), {power - 1, power, -(power - 1), -power});
    if (power > LLONG_MAX / 10) break;
  }
  for (int bits = 1; bits < 63; ++bits) {
    const long long power = 1LL << bits;
    numbers.insert(numbers.end(), {power - 1, power, -power});
  }
  for (const long long number : numbers) {
    SCOPED_TRACE(number);
    EXPECT_EQ(outputOf([&] { standardOutput() << number << endLine; }),
              std::to_string(number) + "\n");
  }
}

TEST(Output, TakesTextUpToItsEnd) {
  char name[32] = "abc";
  const char* const pointer = "def";
  const std::string text = "ghi";
  const std::string_view none;  // no text, and not even a pointer to it
  EXPECT_EQ(outputOf([&] { standardOutput() << name << none << pointer << "" << text << endLine; }),
            "abcdefghi\n");
}

// An Output of its own, writing to standard output through a buffer of
// `capacity` bytes.
template <std::size_t capacity>
struct SmallOutput {
  char storage[capacity];
  Output out{STDOUT_FILENO, storage, capacity};
};

constexpr std::size_t guardedCapacity = 32;

// What `append(out)` and the line's end write after `length` bytes of text
// through an Output of a 32-byte buffer, whose next bytes must stay as they
// were: nothing is written past the buffer.
template <typename Append>
std::string writtenWithinBuffer(std::size_t length, Append append) {
  struct {
    char storage[guardedCapacity];
    char after[8] = "guarded";
  } memory{};
  const std::string written = outputOf([&] {
    Output out(STDOUT_FILENO, memory.storage, guardedCapacity);
    out << std::string(length, 'x');
    append(out);
    out << endLine;
  });
  EXPECT_STREQ(memory.after, "guarded");
  return written;
}

// Lines, and numbers, that end on either side of each multiple of the
// buffer's size must keep every byte and nothing more, the newline included.
TEST(Output, KeepsLinesAroundEachBufferSize) {
  for (std::size_t length = 1; length <= 1100; ++length) {
    const std::string text(length, 'x');
    SCOPED_TRACE("a line of " + std::to_string(length) + " bytes");
    EXPECT_EQ(outputOf([&] { SmallOutput<256>().out << text << endLine; }), text + "\n");
    EXPECT_EQ(outputOf([&] { SmallOutput<256>().out << text << -1234567 << endLine; }),
              text + "-1234567\n");
  }
}

// The longest numbers, appended where the room left is each size around
// their length, keep every byte and write nothing past the buffer: the bytes
// after it stay as they were.
TEST(Output, KeepsTheLongestNumbersWithinTheBuffer) {
  for (const long long number : {LLONG_MIN, LLONG_MAX, static_cast<long long>(INT_MIN)}) {
    for (std::size_t length = 0; length < guardedCapacity; ++length) {
      SCOPED_TRACE(std::to_string(number) + " after " + std::to_string(length) + " bytes");
      EXPECT_EQ(writtenWithinBuffer(length, [&](Output& out) { out << number; }),
                std::string(length, 'x') + std::to_string(number) + "\n");
    }
  }
}

// A number and its separator put where room was found, for the widest of
// the table and past it, where the room left is each size around their
// longest: whether they fit or are appended, they arrive whole and nothing
// is written past the buffer.
TEST(Output, KeepsTheLongestItemsWithinTheBuffer) {
  for (const int number : {999, 1000, 1000000000, INT_MAX}) {
    for (std::size_t length = 0; length < guardedCapacity; ++length) {
      SCOPED_TRACE(std::to_string(number) + " after " + std::to_string(length) + " bytes");
      EXPECT_EQ(writtenWithinBuffer(length,
                                    [&](Output& out) {
                                      out.writeNumbers(1, number,
                                                       [&](auto& put) { put(number, ", "); });
                                    }),
                std::string(length, 'x') + std::to_string(number) + ", \n");
    }
  }
}

// Each number is written whole or split where the buffer fills: a line of
// thousands of the longest ones, alone or between text, fills the buffer many
// times and arrives whole.
TEST(Output, HoldsALineOfManyLongNumbers) {
  for (const std::string_view between : {"", ", "}) {
    SCOPED_TRACE("numbers separated by \"" + std::string(between) + "\"");
    std::string expected;
    const std::string written = outputOf([&] {
      SmallOutput<256> small;
      for (int number = INT_MAX; number > INT_MAX - 5000; --number) {
        small.out << number << between;
        expected += std::to_string(number) + std::string(between);
      }
      small.out << endLine;
    });
    EXPECT_TRUE(written == expected + "\n")
        << "written " << written.size() << " bytes of " << expected.size() + 1;
  }
}

// The numbers of a list, each with its separator: every number of the table
// and those past it, up to each count of digits, as the largest of the list
// (the table alone) and below a larger one (the table or past it).
TEST(Output, WritesEachNumberOfAList) {
  std::vector<int> numbers = {9999, 10000, 99999, 100000, 999999999, 1000000000, INT_MAX};
  for (int number = 0; number < 1100; ++number) numbers.push_back(number);
  for (const int number : numbers) {
    for (const int largest : {number, INT_MAX}) {
      SCOPED_TRACE(std::to_string(number) + " of numbers up to " + std::to_string(largest));
      EXPECT_EQ(outputOf([&] {
                  standardOutput().writeNumbers(2, largest, [&](auto& put) {
                    put(number, ": ");
                    put(number, ", ");
                  });
                  standardOutput() << endLine;
                }),
                std::to_string(number) + ": " + std::to_string(number) + ", \n");
    }
  }
}

// Room is found only where the longest list the call names fits with the
// byte a line's end needs: lists of the widest numbers of the table and past
// it, after every length of text in a small buffer, arrive whole, in one
// write where they fit, and nothing is written past the buffer.
TEST(Output, FindsRoomOnlyWhereItIs) {
  for (const int widest : {999, INT_MAX}) {
    for (std::size_t items = 0; items <= 3; ++items) {
      for (std::size_t length = 0; length < guardedCapacity; ++length) {
        SCOPED_TRACE(std::to_string(items) + " of " + std::to_string(widest) + " after " +
                     std::to_string(length) + " bytes");
        std::string expected(length, 'x');
        for (std::size_t item = 0; item < items; ++item) expected += std::to_string(widest) + ", ";
        EXPECT_EQ(writtenWithinBuffer(length,
                                      [&](Output& out) {
                                        out.writeNumbers(items, widest, [&](auto& put) {
                                          for (std::size_t item = 0; item < items; ++item) {
                                            put(widest, ", ");
                                          }
                                        });
                                      }),
                  expected + "\n");
      }
    }
  }
}

// A count so large that its room would wrap around is no room at all: the
// list is appended, whole.
TEST(Output, TakesACountWhoseRoomWouldWrapAsNoRoom) {
  const std::size_t wrapping = std::numeric_limits<std::size_t>::max() / 5 + 1;
  std::string zeros;
  for (int item = 0; item < 20; ++item) zeros += "0, ";
  EXPECT_EQ(writtenWithinBuffer(0,
                                [&](Output& out) {
                                  out.writeNumbers(wrapping, 0, [&](auto& put) {
                                    for (int item = 0; item < 20; ++item) put(0, ", ");
                                  });
                                }),
            zeros + "\n");
}

// A line that fits in the buffer reaches the system whole, in one write; a
// prompt, when flushed; a longer line, in pieces no larger than the buffer
// that hold it exactly, the last with the newline. Nothing else is written
// on its own.
TEST(Output, WritesEachLineThatFitsInOneWrite) {
  RecordedWrites writes;
  std::string longLine;
  for (int id = 0; longLine.size() < 10000; ++id) longLine += std::to_string(id) + ", ";
  const std::string fullLine(4095, 'f');
  {
    char storage[4096];
    Output out(writes.fd(), storage, sizeof storage);
    out << "first" << endLine;
    out << "Prompt? ";
    out.flush();
    out.flush();
    for (std::size_t at = 0; at < fullLine.size(); at += 7) {
      out << std::string_view(fullLine).substr(at, 7);
    }
    out << endLine;
    for (std::size_t at = 0; at < longLine.size(); at += 7) {
      out << std::string_view(longLine).substr(at, 7);
    }
    out << endLine;
    out << "\nHeader:" << endLine;
  }
  std::vector<std::string> records = writes.records();
  ASSERT_GE(records.size(), std::size_t{4});
  EXPECT_EQ(records.back(), "\nHeader:\n");
  records.pop_back();
  const std::vector<std::string> pieces(records.begin() + 3, records.end());
  records.resize(3);
  EXPECT_EQ(records, (std::vector<std::string>{"first\n", "Prompt? ", fullLine + "\n"}));
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LE(piece.size(), std::size_t{4096});
    joined += piece;
  }
  EXPECT_TRUE(joined == longLine + "\n") << pieces.size() << " pieces of " << joined.size()
                                         << " bytes in all, for a line of " << longLine.size() + 1;
}

// The program's own buffer holds 64 KiB: a line of 65,535 bytes and its
// newline is one write, and a byte more makes two.
TEST(Output, StandardOutputWritesA64KiBLineInOneWrite) {
  RecordedWrites writes;
  ASSERT_GE(writes.longestRecord, std::size_t{65536});
  std::string line;
  for (int id = 0; line.size() < 65535; ++id) line += std::to_string(id) + ", ";
  line.resize(65535);
  {
    const RedirectedOutput redirected(writes.fd());
    standardOutput() << line << endLine;
    standardOutput() << line << "y" << endLine;
  }
  EXPECT_EQ(writes.records(), (std::vector<std::string>{line + "\n", line + "y", "\n"}));
}

// Signals that interrupt a long write make it return early, having written
// part of the line or nothing; the line must still arrive exactly once. The
// test counts the signals taken and this thread's write(2) calls, so that it
// cannot pass without an interrupted write.
TEST(Output, GoesOnAfterInterruptedWrites) {
  SKIP_WITHOUT_THREAD_IO();
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  static volatile std::sig_atomic_t signalsTaken = 0;
  signalsTaken = 0;
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) { signalsTaken = signalsTaken + 1; };  // no SA_RESTART
  struct sigaction previous {};
  ::sigaction(SIGALRM, &interrupt, &previous);

  // Only this thread takes the signals; the reader drains the pipe.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<std::size_t>(got));
    }
  });
  ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);

  std::string line;
  for (int id = 0; line.size() < (std::size_t{8} << 20); ++id) line += std::to_string(id) + ", ";
  // A buffer that holds the whole line, so that it goes in one write but for
  // the signals.
  std::vector<char> storage(line.size() + 1);
  Output out(pipeEnds[1], storage.data(), storage.size());
  out << line;
  const long writesBefore = ioCallsOfThisThread("syscw");
  itimerval often{{0, 100}, {0, 100}};
  ::setitimer(ITIMER_REAL, &often, nullptr);
  out << endLine;
  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  const long writes = ioCallsOfThisThread("syscw") - writesBefore;
  ::sigaction(SIGALRM, &previous, nullptr);
  ::close(pipeEnds[1]);
  reader.join();
  ::close(pipeEnds[0]);
  EXPECT_TRUE(received == line + "\n")
      << "received " << received.size() << " bytes of " << line.size() + 1;
  EXPECT_GT(signalsTaken, 0);
  EXPECT_GT(writes, 1) << "the line went in one write(2): no write was interrupted";
}

// close() writes what is pending, a prompt left unfinished included, and
// closes the descriptor: the reader then finds the end.
TEST(Output, CloseWritesWhatIsPendingAndCloses) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  char storage[64];
  Output out(pipeEnds[1], storage, sizeof storage);
  out << "first" << endLine << "Prompt? ";
  out.close();
  std::string received;
  char chunk[256];
  for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
    received.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  EXPECT_EQ(received, "first\nPrompt? ");
}

// A capture that cannot be made says which call failed.
TEST(OutputCapture, FailsByName) {
  const auto failureOf = [](const auto& code) -> std::string {
    try {
      code();
    } catch (const std::system_error& failure) {
      return failure.what();
    }
    return "no failure";
  };
  EXPECT_THAT(failureOf([] { const RedirectedOutput bad(-1); }),
              testing::StartsWith("RedirectedOutput: dup2: "));

  // With no file descriptor left, the temporary file and the copy of
  // descriptor 1 cannot be made.
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  const rlimit none{0, before.rlim_max};
  ::setrlimit(RLIMIT_NOFILE, &none);
  const std::string withoutFile = failureOf([] { outputOf([] {}); });
  const std::string withoutCopy = failureOf([] { const RedirectedOutput toItself(STDOUT_FILENO); });
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_THAT(withoutFile, testing::StartsWith("outputOf: tmpfile: "));
  EXPECT_THAT(withoutCopy, testing::StartsWith("RedirectedOutput: dup: "));
}

// Text still pending when a capture starts was written before it: it belongs
// to the output outside.
TEST(OutputCapture, LeavesPendingTextOutside) {
  std::string inside;
  const std::string outside = outputOf([&] {
    standardOutput() << "before, ";
    inside = outputOf([] { standardOutput() << "inside" << endLine; });
  });
  EXPECT_EQ(inside, "inside\n");
  EXPECT_EQ(outside, "before, ");
}

namespace {

// The message the program writes when standard output fails with `error`,
// as a death test's pattern; the reason is the C library's own text.
std::string lostOutput(int error) {
  return std::string("^cyclefinder: write error on standard output: ") + std::strerror(error) +
         "\n$";
}

}  // namespace

TEST(OutputDeathTest, LostOutputEndsTheRunWithItsError) {
  EXPECT_EXIT(
      {
        const RedirectedOutput full(::open("/dev/full", O_WRONLY));
        standardOutput() << "lost" << endLine;
      },
      testing::ExitedWithCode(1), lostOutput(ENOSPC));
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_IGN);
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) std::abort();
        ::close(pipeEnds[0]);
        const RedirectedOutput readerGone(pipeEnds[1]);
        standardOutput() << "lost" << endLine;
      },
      testing::ExitedWithCode(1), lostOutput(EPIPE));
}

// The last report is formatted on the stack: a problem too long for it is
// cut at the end of its 256 bytes, the last one a NUL that is not written,
// and nothing past them is read.
TEST(OutputDeathTest, FailCutsAProblemTooLongForItsMessage) {
  const std::string problem(300, 'p');
  // Standard error is a file of the test's, read whole, NUL bytes included.
  const auto closeFile = [](std::FILE* file) { std::fclose(file); };
  const std::unique_ptr<std::FILE, decltype(closeFile)> written(std::tmpfile(), closeFile);
  ASSERT_NE(written, nullptr);
  EXPECT_EXIT(
      {
        ::dup2(::fileno(written.get()), STDERR_FILENO);
        fail(problem.c_str());
      },
      testing::ExitedWithCode(1), "");
  std::string message(512, '\0');
  std::rewind(written.get());
  message.resize(std::fread(message.data(), 1, message.size(), written.get()));
  EXPECT_EQ(message, "cyclefinder: " + std::string(242, 'p'));
}

TEST(OutputDeathTest, EndRunWritesItsLineAndExitsWithStatus1) {
  EXPECT_EXIT(
      {
        const RedirectedOutput toStandardError(STDERR_FILENO);
        standardOutput() << "unfinished, ";
        endRun(standardOutput() << "then refused " << 3);
      },
      testing::ExitedWithCode(1), "^unfinished, then refused 3\n$");
}
