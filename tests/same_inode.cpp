// Loaded into the program with LD_PRELOAD, this makes fstat(2) report the
// inode number 1 for every file, so that two files differ by their device
// alone, as two files on two file systems may: the program must tell them
// apart by the device and the inode together.

#include <dlfcn.h>
#include <sys/stat.h>

extern "C" int fstat(int fd, struct stat* status) {
  using Fstat = int (*)(int, struct stat*);
  static const auto realFstat = reinterpret_cast<Fstat>(::dlsym(RTLD_NEXT, "fstat"));
  const int result = realFstat(fd, status);
  if (result == 0) status->st_ino = 1;
  return result;
}
