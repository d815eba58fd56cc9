#pragma once

#include <cstddef>

// Input reads the dialogue's integers from a file descriptor, through a
// buffer it is given. Reading takes time proportional to the input, and no
// memory beyond the buffer. An integer is read as formatted extraction reads
// one: white space (blank, \t, \n, \v, \f, \r) is skipped, then an optional
// sign and the digits are taken. With no digit the read fails and stores 0;
// beyond the 32-bit range it fails and stores the nearest end. A read that
// fails, or that meets the end of input, leaves the input failed or ended
// until clear(), and until then nothing more is read. The end of input is
// the normal end. A read the system refuses (a directory, a closed
// descriptor, a terminal that hung up) ends the run with the reason on
// standard error, since taking it for the end would report a failure as a
// completed run.
class Input {
 public:
  // Reads into the `capacity` bytes at `storage`, which outlive the Input.
  constexpr Input(int fileDescriptor, char* storage, std::size_t capacity)
      : fd(fileDescriptor), buffer(storage), bufferSize(capacity), next(storage), end(storage) {}
  // Hands back input read ahead but not used: a seekable descriptor's
  // offset returns to just past the last byte used, so that whatever reads
  // it next (as in `{ cyclefinder; cat; } < file`) starts there.
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Reads the next integer into num, as described above; false when the
  // read failed. An input already failed or ended reads nothing and leaves
  // num as it was.
  bool readInteger(int& num);
  // Discards input up to and including the next newline, or to the end;
  // an input that has ended reads nothing.
  void skipLine();
  // Forgets a failure and the end of input, so that reading starts again.
  void clear() { failed = ended = false; }
  // Whether a read has met the end of input since the last clear().
  bool atEnd() const { return ended; }

 private:
  static constexpr int noByte = -1;
  // The next byte, refilling the buffer when it is used up, or noByte at the end.
  int peek() {
    if (next == end && (ended || !refill())) return noByte;
    return static_cast<unsigned char>(*next);
  }
  // One read(2) of what the descriptor has ready, so that a terminal or a
  // pipe is answered as soon as a line arrives.
  bool refill();

  int fd;
  char* buffer;
  std::size_t bufferSize;
  char* next;  // the bytes read and not yet used are [next, end)
  char* end;
  bool failed = false;
  bool ended = false;
};

// The program's standard input: the Input over file descriptor 0 that the
// dialogue reads. It lives until the program exits.
Input& standardInput();
