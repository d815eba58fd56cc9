// Loaded into the program with LD_PRELOAD, this makes standard input and
// standard output move one to seven bytes per read(2) or write(2), in turn,
// and fail two calls in every five, one right after the other, with EINTR,
// as a slow peer under signals may: every number must still be read whole,
// and every byte written exactly once.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

// Cuts the next call's `size` to a few bytes, or returns false when the call
// is to fail as interrupted.
bool trickle(unsigned& calls, std::size_t& size) {
  if (size == 0) return true;
  ++calls;
  if (calls % 5 >= 3) {
    errno = EINTR;
    return false;
  }
  const std::size_t taken = 1 + calls % 7;
  if (taken < size) size = taken;
  return true;
}

}  // namespace

extern "C" ssize_t read(int fd, void* data, std::size_t size) {
  static unsigned calls = 0;
  if (fd == STDIN_FILENO && !trickle(calls, size)) return -1;
  return ::syscall(SYS_read, fd, data, size);
}

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  static unsigned calls = 0;
  if (fd == STDOUT_FILENO && !trickle(calls, size)) return -1;
  return ::syscall(SYS_write, fd, data, size);
}
