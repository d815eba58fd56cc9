#pragma once

// Test support: what a piece of code wrote, caught where the program's output
// really goes, file descriptor 1, and each write(2) it made. A capture that
// cannot be made throws a std::system_error naming the call that failed, so
// that a broken capture does not show up later as output that differs.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// Each write(2) into a SOCK_SEQPACKET socket arrives as one record, so the
// records read back are exactly the writes the Output made.
class RecordedWrites {
 public:
  RecordedWrites() {
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
      throw std::system_error(errno, std::generic_category(), "RecordedWrites: socketpair");
    }
    // Room for the longest record a test writes; as root, beyond the usual cap.
    const int room = 8 << 20;
    if (::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUFFORCE, &room, sizeof room) != 0) {
      ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    }
    int granted = 0;
    socklen_t size = sizeof granted;
    ::getsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &granted, &size);
    longestRecord = static_cast<std::size_t>(granted) / 2;
  }
  ~RecordedWrites() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  RecordedWrites(const RecordedWrites&) = delete;
  RecordedWrites& operator=(const RecordedWrites&) = delete;

  int fd() const { return ends[0]; }
  std::size_t longestRecord;

  std::vector<std::string> records() {
    std::vector<std::string> got;
    // Each record's size is asked first (MSG_TRUNC gives it whole), so that
    // a test that reads records many times does not move megabytes each.
    while (true) {
      const ssize_t size = ::recv(ends[1], nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
      if (size < 0) return got;
      std::string& record = got.emplace_back(static_cast<std::size_t>(size), '\0');
      if (::recv(ends[1], record.data(), record.size(), MSG_DONTWAIT) != size) {
        captureFailed("RecordedWrites: recv");
      }
    }
  }

 private:
  int ends[2] = {-1, -1};
};

// Each write(2) that `code` made to standard output, after `before`, which
// the program's buffer holds when the code starts.
template <typename Code>
std::vector<std::string> writesOf(std::string_view before, Code&& code) {
  RecordedWrites writes;
  {
    const RedirectedOutput redirected(writes.fd());
    standardOutput() << before;
    code();
  }
  return writes.records();
}
