// Loaded into the program with LD_PRELOAD, this makes its standard output
// take one to seven bytes per write(2), in turn, and fail every third call
// with EINTR, as a slow reader under signals may: every byte must still
// arrive exactly once.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  static unsigned calls = 0;
  if (fd == STDOUT_FILENO && size > 0) {
    ++calls;
    if (calls % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    const std::size_t taken = 1 + calls % 7;
    if (taken < size) size = taken;
  }
  return ::syscall(SYS_write, fd, data, size);
}
