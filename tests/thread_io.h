#pragma once

// Test support: the read(2) and write(2) calls this thread has made, as
// Linux counts them when it keeps per-task I/O accounting
// (/proc/thread-self/io), so that a test can tell how a piece of code used
// the system.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

// Why this thread's counts cannot be read here, or nothing where they can.
inline std::string threadIoMissing() {
  if (::access("/proc/thread-self/io", R_OK) == 0) return {};
  return std::string(
             "needs /proc/thread-self/io (/proc mounted, and a kernel that keeps per-task I/O "
             "accounting) for this thread's read(2) and write(2) counts: ") +
         std::strerror(errno);
}

// Skips the test, saying what is missing, where this thread's counts cannot
// be read: the first statement of a test that counts them.
#define SKIP_WITHOUT_THREAD_IO()                                                                  \
  do {                                                                                            \
    if (const std::string missing = threadIoMissing(); !missing.empty()) GTEST_SKIP() << missing; \
  } while (false)

// The count in the field named `field` ("syscr" for reads, "syscw" for
// writes); a failure that names what is missing where it cannot be read.
inline long ioCallsOfThisThread(const std::string& field) {
  if (const std::string missing = threadIoMissing(); !missing.empty()) {
    ADD_FAILURE() << missing;
    return 0;
  }
  std::ifstream io("/proc/thread-self/io");
  for (std::string name; io >> name;) {
    long count = 0;
    io >> count;
    if (name == field + ":") return count;
  }
  ADD_FAILURE() << "no " << field << " in /proc/thread-self/io";
  return 0;
}
