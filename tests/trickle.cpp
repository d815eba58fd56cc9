// Loaded into the program with LD_PRELOAD, this makes standard input and
// standard output move one to seven bytes per read(2) or write(2), in turn,
// and fail two calls in every five, one right after the other, with EINTR,
// as a slow peer under signals may: every number must still be read whole,
// and every byte written exactly once.
//
// So that a run can tell it took effect, the first read and the first write
// it cuts (or interrupts) each append a line, "read" or "write", to the file
// that TRICKLE_REPORT names. One line each, written at once, so that the
// report is whole however the program ends.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Appends `line` to the report, by system calls of its own, since this
// module's write() is the one that cuts.
void report(const char* line) {
  const char* path = std::getenv("TRICKLE_REPORT");
  if (path == nullptr) return;
  const long fd =
      ::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ::syscall(SYS_write, fd, line, std::strlen(line));
  ::syscall(SYS_close, fd);
}

// One descriptor's calls so far, and whether one has been reported cut.
struct Stream {
  const char* line;
  unsigned calls;
  bool reported;
};
Stream input{"read\n", 0, false};
Stream output{"write\n", 0, false};

// Cuts the next call's `size` to a few bytes, or returns false when the call
// is to fail as interrupted.
bool trickle(Stream& stream, std::size_t& size) {
  if (size == 0) return true;
  ++stream.calls;
  const bool interrupted = stream.calls % 5 >= 3;
  const std::size_t taken = 1 + stream.calls % 7;
  if ((interrupted || taken < size) && !stream.reported) {
    stream.reported = true;
    report(stream.line);
  }
  if (interrupted) {
    errno = EINTR;
    return false;
  }
  if (taken < size) size = taken;
  return true;
}

}  // namespace

extern "C" ssize_t read(int fd, void* data, std::size_t size) {
  if (fd == STDIN_FILENO && !trickle(input, size)) return -1;
  return ::syscall(SYS_read, fd, data, size);
}

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  if (fd == STDOUT_FILENO && !trickle(output, size)) return -1;
  return ::syscall(SYS_write, fd, data, size);
}
