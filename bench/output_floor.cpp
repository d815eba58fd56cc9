// The floor for cyclefinder's output: writes the bytes of the file it is given
// to standard output with one write(2) per line, the least a program that
// hands every line to the system at once can do. It maps the file rather than
// reading it, so that the time is the writes' and the page faults of a file
// already cached, with no copy of the file that the program never makes, and
// it needs the C library alone, as the program does.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
  if (size == 0) return 0;  // mmap(2) refuses an empty mapping
  void* const mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "output_floor: cannot map %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }

  const char* const bytes = static_cast<const char*>(mapped);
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
  return 0;
}
