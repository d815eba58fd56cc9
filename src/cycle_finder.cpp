#include "cycle_finder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "graph.h"
#include "output.h"

namespace {

[[noreturn]] void refuseSearch(int N) {
  endRun(standardOutput() << "CycleFinder(): cannot allocate the search for " << N
                          << " vertices. Abort.");
}

}  // namespace

CycleFinder::CycleFinder(const Graph* g) : N(g->vertexCount()) {
  // The flags come zeroed from the system, so that only the pages the search
  // writes become resident; a count of 0 allocates nothing.
  if (N > 0) {
    wasVisited = static_cast<bool*>(std::calloc(static_cast<std::size_t>(N), sizeof(bool)));
    if (wasVisited == nullptr) refuseSearch(N);
  }
  for (int vid = 0; vid < N; ++vid) {
    if (!wasVisited[vid]) search(g, vid, noVertex);
  }
  Output& out = standardOutput();
  out << "\nCycleFinder(): The wasVisited[ ] array data member of the CycleFinder instance "
         "contains: "
      << endLine;
  for (int vid = 0; vid < N; ++vid) out << (wasVisited[vid] ? "T, " : "F, ");
  out << endLine;
}

CycleFinder::~CycleFinder() {
  std::free(path);
  std::free(wasVisited);
}

void CycleFinder::dfs(const Graph* g, int vid, int from) { search(g, vid, from); }

// The explicit stack visits in exactly the order of the recursive search, so
// a path of any length fits: each frame resumes its list walk where the
// search into a neighbour left it.
[[gnu::always_inline]] inline void CycleFinder::search(const Graph* g, int vid, int from) {
  if (!isVertex(vid)) {
    refuseVertex(vid);
    return;
  }
  std::size_t depth = 0;
  enter(g, vid, depth);
  while (true) {
    const Node* const cell = path[depth].next;
    if (cell == nullptr) {
      if (depth == 0) return;
      --depth;
      continue;
    }
    path[depth].next = cell->next;
    const int w = cell->id;
    const int cameFrom = depth == 0 ? from : path[depth - 1].vid;
    if (!isVertex(w)) {
      // A graph larger than the finder's: w has no flag, so it is refused as
      // a start would be, and the walk goes on.
      refuseVertex(w);
    } else if (!wasVisited[w]) {
      ++depth;
      enter(g, w, depth);
    } else if (w != cameFrom) {
      // In a tree the only visited neighbour is the vertex the search came
      // from; any other one closes a cycle. The search still goes on.
      p_hasCycles = true;
    }
  }
}

void CycleFinder::refuseVertex(int vid) const {
  standardOutput() << "CycleFinder::dfs(): vertex " << vid << " is out of bounds 0, " << N - 1
                   << ". Abort." << endLine;
}

// The path holds one frame (an id and a pointer) per vertex on it: it starts
// at 16 frames and doubles as the path deepens, so memory follows the
// deepest path, up to the N frames of a path through every vertex. Inline,
// since every vertex is entered.
[[gnu::always_inline]] inline void CycleFinder::enter(const Graph* g, int vid, std::size_t depth) {
  if (depth == pathCapacity) {
    const std::size_t larger = std::min(pathCapacity == 0 ? std::size_t{16} : 2 * pathCapacity,
                                        static_cast<std::size_t>(N));
    void* const moved = std::realloc(path, larger * sizeof(Frame));
    if (moved == nullptr) refuseSearch(N);
    path = static_cast<Frame*>(moved);
    pathCapacity = larger;
  }
  wasVisited[vid] = true;
  path[depth] = {vid, g->getAdjVertices(vid)};
}
