#include "line_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "capture_stdout.h"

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
    prompt << " third";
  });
  EXPECT_EQ(written, "first? second third");
}
