// The floor for cyclefinder's output: writes the bytes of the file it is given
// to standard output with one write(2) per line, the least a program that
// hands every line to the system at once can do. It reads the whole file
// first, so that the loop that is timed is only the writes, and it needs the
// C library alone, as the program does.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool writeAll(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: output_floor FILE\n");
    return 2;
  }
  const int file = ::open(argv[1], O_RDONLY);
  struct stat status {};
  if (file < 0 || ::fstat(file, &status) != 0) {
    std::fprintf(stderr, "output_floor: cannot open %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  char* const bytes = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (bytes == nullptr) {
    std::fprintf(stderr, "output_floor: cannot hold %s\n", argv[1]);
    return 2;
  }
  std::size_t got = 0;
  while (got < size) {
    const ssize_t count = ::read(file, bytes + got, size - got);
    if (count <= 0) {
      std::fprintf(stderr, "output_floor: cannot read %s\n", argv[1]);
      return 2;
    }
    got += static_cast<std::size_t>(count);
  }

  const char* const end = bytes + size;
  for (const char* line = bytes; line < end;) {
    const void* newline = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
    const char* const next = newline == nullptr ? end : static_cast<const char*>(newline) + 1;
    if (!writeAll(line, static_cast<std::size_t>(next - line))) {
      std::fprintf(stderr, "output_floor: write error: %s\n", std::strerror(errno));
      return 1;
    }
    line = next;
  }
  std::free(bytes);
  return 0;
}
