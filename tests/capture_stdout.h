#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Runs `code` with std::cout writing into a string, and returns what it wrote.
template <typename Code>
std::string captureStdout(Code&& code) {
  std::stringbuf written;
  std::streambuf* const saved = std::cout.rdbuf(&written);
  code();
  std::cout.rdbuf(saved);
  return written.str();
}
