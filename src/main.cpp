// The console dialogue: reads a vertex count and edge pairs from standard
// input, echoes the adjacency lists after every pair, then runs the cycle
// analysis and prints its verdict.

#include <iostream>
#include <limits>

#include "cycle_finder.h"
#include "graph.h"
#include "output.h"

namespace {

// Reads one integer, after making sure that whatever the dialogue has asked
// is on the screen.
bool readInteger(int& num) {
  standardOutput().flush();
  return static_cast<bool>(std::cin >> num);
}

// Reads the next integer from standard input, retrying on text that is not
// one. At the end of input, or when input cannot be read, it returns -1: no
// retry could succeed, and a negative value ends edge entry.
int getIntegerInput() {
  int num = 0;
  while (!readInteger(num)) {
    if (std::cin.eof() || std::cin.bad()) return -1;
    std::cin.clear();
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    standardOutput() << "That's not an integer - please try again: ";
  }
  return num;
}

// Gives back the input read ahead but not used, so that whatever runs next on
// the same input (as in `{ cyclefinder; cat; } < file`) starts right after the
// last pair. Only a seekable input moves; on a pipe or a terminal the seek
// fails and nothing changes. It relies on std::cin reading through a file
// buffer that knows its position, as libstdc++'s does once it is no longer
// synchronised with stdio.
void leaveUnusedInputUnread() {
  std::streambuf* const in = std::cin.rdbuf();
  const std::streampos used = in->pubseekoff(0, std::ios::cur, std::ios::in);
  if (used != std::streampos(-1)) in->pubseekpos(used, std::ios::in);
}

}  // namespace

int main() {
  // Standard input is read through std::cin alone, and nothing is written
  // through std::cout, so neither needs the other.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  Output& out = standardOutput();

  out << "Undirected Graphs - CycleFinder - has Cycle? (Solution) \n"
      << " How many nodes do you want in your graph(ex: 6)? ";
  int N = 5;
  // Read once, without retry: a count that fails (text, or outside int's range)
  // leaves standard input failed, and the first edge read retries.
  readInteger(N);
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
  leaveUnusedInputUnread();
  return 0;
}
