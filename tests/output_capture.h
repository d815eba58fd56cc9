#pragma once

// Test support: what a piece of code wrote, caught where the program's output
// really goes, file descriptor 1. A capture that cannot be made throws a
// std::system_error naming the call that failed, so that a broken capture
// does not show up later as output that differs.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "output.h"

[[noreturn]] inline void captureFailed(const char* call, int error = errno) {
  throw std::system_error(error, std::generic_category(), call);
}

// While it lives, file descriptor 1 points at the file that `fd` refers to;
// when it goes, whatever the code left unfinished is written there too, and
// descriptor 1 is put back.
class RedirectedOutput {
 public:
  explicit RedirectedOutput(int fd) : saved(::dup(STDOUT_FILENO)) {
    if (saved < 0) captureFailed("RedirectedOutput: dup");
    // What the program and GoogleTest have pending belongs before the capture.
    standardOutput().flush();
    std::fflush(stdout);
    if (::dup2(fd, STDOUT_FILENO) < 0) {
      const int error = errno;
      ::close(saved);
      captureFailed("RedirectedOutput: dup2", error);
    }
  }
  ~RedirectedOutput() {
    standardOutput().flush();
    // A destructor cannot throw, and what runs next would write into the
    // capture: the test program ends, saying why.
    if (::dup2(saved, STDOUT_FILENO) < 0) {
      std::perror("RedirectedOutput: dup2 back to standard output");
      std::abort();
    }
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
  const auto closeFile = [](std::FILE* file) { std::fclose(file); };
  const std::unique_ptr<std::FILE, decltype(closeFile)> file(std::tmpfile(), closeFile);
  if (file == nullptr) captureFailed("outputOf: tmpfile");
  {
    const RedirectedOutput redirected(::fileno(file.get()));
    code();
  }
  std::string written;
  std::rewind(file.get());
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    written.append(chunk, got);
  }
  if (std::ferror(file.get()) != 0) captureFailed("outputOf: fread");
  return written;
}
