// Runs a program with a module preloaded: preload MODULE PROGRAM [ARG...]
// sets LD_PRELOAD to MODULE and executes PROGRAM with its arguments.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: preload MODULE PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  if (::setenv("LD_PRELOAD", argv[1], 1) != 0) {
    std::perror("preload: setenv");
    return 127;
  }
  ::execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
