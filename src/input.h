#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

// InputBuffer is the stream buffer beneath the dialogue's formatted reads.
// Each refill is one read(2) of what the descriptor has ready, up to the
// buffer's size, so a terminal or a pipe is answered as soon as a line
// arrives; reading takes time proportional to the input. The end of input
// is the normal end. A read the system refuses (a directory, a closed
// descriptor, a terminal that hung up) ends the run with the reason on
// standard error, since taking it for the end would report a failure as a
// completed run. When the buffer goes away, whichever way the program ends,
// input read ahead but not used is handed back: a seekable descriptor's
// offset returns to just past the last byte used, so that whatever reads it
// next (as in `{ cyclefinder; cat; } < file`) starts there.
class InputBuffer : public std::streambuf {
 public:
  // Reads into the `capacity` bytes at `storage`, which outlive the buffer.
  InputBuffer(int fileDescriptor, char* storage, std::size_t capacity);
  ~InputBuffer() override;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;

 protected:
  int_type underflow() override;

 private:
  int fd;
  char* buffer;
  std::size_t bufferSize;
};

// The program's standard input: the stream that the dialogue reads, over an
// InputBuffer on file descriptor 0. Both live until the program exits.
std::istream& standardInput();
