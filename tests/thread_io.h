#pragma once

// Test support: the read(2) and write(2) calls this thread has made, as
// Linux counts them when it keeps per-task I/O accounting
// (/proc/thread-self/io), so that a test can tell how a piece of code used
// the system.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The count in the field named `field` ("syscr" for reads, "syscw" for writes).
inline long ioCallsOfThisThread(const std::string& field) {
  std::ifstream io("/proc/thread-self/io");
  for (std::string name; io >> name;) {
    long count = 0;
    io >> count;
    if (name == field + ":") return count;
  }
  ADD_FAILURE() << "no " << field << " in /proc/thread-self/io";
  return 0;
}
