// The console dialogue: reads a vertex count and edge pairs from standard
// input, echoes the adjacency lists after every pair, then runs the cycle
// analysis and prints its verdict.

#include <sys/stat.h>
#include <unistd.h>

#include "cycle_finder.h"
#include "graph.h"
#include "input.h"
#include "output.h"

namespace {

// Whether standard input and standard output are one regular file, which
// the dialogue would read back as its own input (or write over before
// reading). cat refuses this only while input is left to read, since it
// writes only what it has read; the dialogue writes every prompt before its
// read, so even a file read to its end would be fed by the program's own
// output.
bool inputIsOutput() {
  struct stat in {};
  struct stat out {};
  return ::fstat(STDIN_FILENO, &in) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Reads one integer, after making sure that whatever the dialogue has asked
// is on the screen.
bool flushAndRead(int& num) {
  standardOutput().flush();
  return standardInput().readInteger(num);
}

// Reads the next integer from standard input, retrying on text that is not
// one. At the end of input it returns -1: no retry could succeed, and a
// negative value ends edge entry. (A read that fails ends the run inside
// Input.)
int getIntegerInput() {
  Input& in = standardInput();
  int num = 0;
  while (!flushAndRead(num)) {
    if (in.atEnd()) return -1;
    in.clear();
    in.skipLine();
    standardOutput() << "That's not an integer - please try again: ";
  }
  return num;
}

}  // namespace

int main() {
  if (inputIsOutput()) fail("input file is output file");
  Output& out = standardOutput();

  out << "Undirected Graphs - CycleFinder - has Cycle? (Solution) \n"
      << " How many nodes do you want in your graph(ex: 6)? ";
  int N = 5;
  // Read once, without retry: a count that fails (text, or outside int's range)
  // leaves standard input failed, and the first edge read retries.
  flushAndRead(N);
  // Computed wide, so that the smallest count still prints its true N-1.
  const long long lastId = static_cast<long long>(N) - 1;
  out << "NOTE: All vertex IDs must be from zero to " << lastId << " (inclusive)" << endLine;

  Graph g(N);
  out << "Enter pairs of ids, or any negative pair of values when done entering pairs" << endLine;
  out << "Example: : 0 1 1 2 2 3 3 4 4 5 0 5 -1 -1 " << endLine;

  while (true) {
    out << "\nEnter 2 vertex IDs (an edge pair), each between 0 and " << lastId
        << " (separated by a space, then return): ";
    const int x = getIntegerInput();
    const int y = getIntegerInput();
    if (x < 0 || y < 0) break;
    g.addEdge(x, y);
    g.printAdj();
  }

  {
    const CycleFinder c(&g);
    out << (c.hasCycles() ? "The graph has at least one cycle"
                          : "The graph DOES NOT HAVE ANY cycles")
        << endLine;
  }
  out.close();
  return 0;
}
