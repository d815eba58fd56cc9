// Loaded into the program with LD_PRELOAD, this makes the close(2) of
// standard output fail once the descriptor is closed, as a network file
// system or a quota may report there a write it could not keep: the program
// must not end with status 0. The error is the number CLOSE_FAILS_ERRNO
// gives, EIO when it is not set.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" int close(int fd) {
  const long closed = ::syscall(SYS_close, fd);
  if (fd != STDOUT_FILENO || closed != 0) return static_cast<int>(closed);
  const char* const error = std::getenv("CLOSE_FAILS_ERRNO");
  errno = error != nullptr ? std::atoi(error) : EIO;
  return -1;
}
