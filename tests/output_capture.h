#pragma once

// Test support: what a piece of code wrote, caught where the program's output
// really goes, file descriptor 1.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "output.h"

// While it lives, file descriptor 1 points at the file that `fd` refers to;
// when it goes, whatever the code left unfinished is written there too, and
// descriptor 1 is put back.
class RedirectedOutput {
 public:
  explicit RedirectedOutput(int fd) : saved(::dup(STDOUT_FILENO)) {
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~RedirectedOutput() {
    standardOutput().flush();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
  }
  RedirectedOutput(const RedirectedOutput&) = delete;
  RedirectedOutput& operator=(const RedirectedOutput&) = delete;

 private:
  int saved;
};

// Runs `code` and returns everything it wrote to standard output.
template <typename Code>
std::string outputOf(Code&& code) {
  std::FILE* const file = std::tmpfile();
  {
    const RedirectedOutput redirected(::fileno(file));
    code();
  }
  std::string written;
  std::rewind(file);
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    written.append(chunk, got);
  }
  std::fclose(file);
  return written;
}
