// Loaded into the program with LD_PRELOAD, this makes the first write(2) to
// standard output take nothing and report no error, as some drivers and FUSE
// file systems may: the program must not take that for progress.

#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  static bool tookNothing = false;
  if (fd == STDOUT_FILENO && size > 0 && !tookNothing) {
    tookNothing = true;
    return 0;
  }
  return ::syscall(SYS_write, fd, data, size);
}
