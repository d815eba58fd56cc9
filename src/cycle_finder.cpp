#include "cycle_finder.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "line_writer.h"

CycleFinder::CycleFinder(const Graph* g)
    : N(g->vertexCount()),
      wasVisited(new (std::nothrow) bool[static_cast<std::size_t>(N)]()),
      path(new (std::nothrow) Frame[static_cast<std::size_t>(N)]) {
  if (wasVisited == nullptr || path == nullptr) {
    LineWriter out;
    out << "CycleFinder(): cannot allocate the search for " << N << " vertices. Abort.";
    out.endLine();
    std::exit(EXIT_FAILURE);
  }
  for (int vid = 0; vid < N; ++vid) {
    if (!wasVisited[vid]) dfs(g, vid, noVertex);
  }
  LineWriter out;
  out << "\nCycleFinder(): The wasVisited[ ] array data member of the CycleFinder instance "
         "contains: ";
  out.endLine();
  for (int vid = 0; vid < N; ++vid) out << (wasVisited[vid] ? "T, " : "F, ");
  out.endLine();
}

CycleFinder::~CycleFinder() {
  delete[] path;
  delete[] wasVisited;
}

// The explicit stack visits in exactly the order of the recursive search, so
// a path of any length fits: each frame resumes its list walk where the
// search into a neighbour left it.
void CycleFinder::dfs(const Graph* g, int vid, int from) {
  if (vid < 0 || vid >= N) {
    LineWriter out;
    out << "CycleFinder::dfs(): vertex " << vid << " is out of bounds 0, " << N - 1 << ". Abort.";
    out.endLine();
    return;
  }
  // Every vertex is entered once, so the path never holds more than N frames.
  int top = 0;
  path[top] = {vid, enter(g, vid)};
  while (top >= 0) {
    Frame& frame = path[top];
    if (frame.next == nullptr) {
      --top;
      continue;
    }
    const int w = frame.next->id;
    frame.next = frame.next->next;
    const int cameFrom = top == 0 ? from : path[top - 1].vid;
    if (!wasVisited[w]) {
      ++top;
      path[top] = {w, enter(g, w)};
    } else if (w != cameFrom) {
      // In a tree the only visited neighbour is the vertex the search came
      // from; any other one closes a cycle. The search still goes on.
      p_hasCycles = true;
    }
  }
}

const Node* CycleFinder::enter(const Graph* g, int vid) {
  wasVisited[vid] = true;
  return g->getAdjVertices(vid);
}
