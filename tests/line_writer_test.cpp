/*
 * Checks that text and numbers streamed into a LineWriter arrive complete and in order, by
 * comparing captured output with a string built separately. The LineWriter tests capture through
 * captureStdout, while the StandardOutput test redirects descriptor 1 itself to a temporary file.
 * Each writer lives inside the captured code, so what its destructor sends is captured too.
 */
#include "line_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "capture_stdout.h"

namespace {

// Runs `code` with file descriptor 1 writing into a temporary file, and
// returns what reached it: what StandardOutput passes to write(2).
template <typename Code>
std::string captureFileDescriptor1(Code&& code) {
  std::FILE* const file = std::tmpfile();
  // Text still pending in stdio would otherwise land in the temporary file if flushed during the
  // capture.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(file), STDOUT_FILENO);
  code();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::string written;
  // The duplicated descriptor shares the file's offset, which the writes left at their end.
  std::rewind(file);
  for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
    written += static_cast<char>(ch);
  }
  std::fclose(file);
  return written;
}

}  // namespace

TEST(LineWriter, WritesNumbersInPlainDecimal) {
  const std::string written = captureStdout([] {
    LineWriter out;
    out << 0 << " " << -7 << " " << 42 << " " << INT_MIN << " " << INT_MAX << " "
        << static_cast<long long>(INT_MIN) - 1 << " " << LLONG_MIN;
    out.endLine();
  });
  EXPECT_EQ(written, "0 -7 42 -2147483648 2147483647 -2147483649 -9223372036854775808\n");
}

TEST(LineWriter, KeepsLinesLongerThanItsBuffer) {
  std::string expected;
  const std::string longText(1000, 'x');
  const std::string written = captureStdout([&] {
    LineWriter out;
    // The numbers and separators make 1390 + 1000 = 2390 bytes, all in one unended line.
    for (int i = 0; i < 500; ++i) {
      out << i << ", ";
      expected += std::to_string(i) + ", ";
    }
    out << longText.c_str();
    out.endLine();
  });
  EXPECT_EQ(written, expected + longText + "\n");
}

TEST(LineWriter, SendsUnendedTextInOrder) {
  const std::string written = captureStdout([] {
    LineWriter prompt;
    prompt << "first? ";
    prompt.send();
    {
      LineWriter other;
      other << "second";
    }
    // Neither sent nor ended: the destructor has to deliver it.
    prompt << " third";
  });
  EXPECT_EQ(written, "first? second third");
}

// Lines shorter and longer than StandardOutput's own buffer, and many lines
// that fill it, all reach the file descriptor whole and in order.
TEST(StandardOutput, PassesEveryLineToTheSystem) {
  const std::string longText(20000, 'x');
  std::string expected = "short\n" + longText + "\n";
  const std::string written = captureFileDescriptor1([&] {
    // Declared before the writer, so destroyed after it, yet before descriptor 1 is restored.
    const StandardOutput standardOutput;
    LineWriter out;
    out << "short";
    out.endLine();
    out << longText;
    out.endLine();
    for (int i = 0; i < 3000; ++i) {
      out << i << ": ";
      if (i % 7 == 0) out.endLine();
      expected += std::to_string(i) + (i % 7 == 0 ? ": \n" : ": ");
    }
    // The last line ended at 2996, so "2997: 2998: 2999: " is still unended here.
    out.send();
  });
  EXPECT_EQ(written, expected);
}
