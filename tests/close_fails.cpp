// Loaded into the program with LD_PRELOAD, this makes the close(2) of
// standard output fail with EIO once the descriptor is closed, as a network
// file system may report there a write it could not keep: the program must
// not end with status 0.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

extern "C" int close(int fd) {
  const long closed = ::syscall(SYS_close, fd);
  if (fd != STDOUT_FILENO || closed != 0) return static_cast<int>(closed);
  errno = EIO;
  return -1;
}
