#pragma once

#include <cstddef>

#include "graph.h"

// CycleFinder decides whether an undirected graph has a cycle. Its constructor
// does the whole analysis: a depth-first search from every vertex not yet
// reached, so that every connected component is searched, with each list
// lookup traced by the graph, then a report of the visited array. It takes
// time proportional to N plus the number of list cells, and extra memory
// proportional to N; hasCycles() takes constant time. Memory for the search
// that cannot be allocated ends the run. The finder keeps no pointer to the
// graph. Its rule is exact for graphs without self-loops or repeated cells,
// as Graph::addEdge keeps them.
class CycleFinder {
 public:
  // Stands for "no vertex" where a search is entered from nowhere.
  static constexpr int noVertex = -1;

  explicit CycleFinder(const Graph* g);
  ~CycleFinder();
  CycleFinder(const CycleFinder&) = delete;
  CycleFinder& operator=(const CycleFinder&) = delete;

  bool hasCycles() const { return p_hasCycles; }

  // Searches everything reachable from vid, which the search entered from
  // the vertex `from` (or noVertex). Expects vid not yet visited: from a
  // visited vertex it walks vid's list again, and any visited neighbour but
  // `from` raises the cycle flag, as the recursive step would. Expects g to
  // be the graph the finder was built from: an id outside 0..N-1, as vid or
  // in a list, is refused with a message and skipped, and the walk goes on.
  void dfs(const Graph* g, int vid, int from);

 private:
  // A vertex on the search path and the next cell of its list to look at.
  struct Frame {
    int vid;
    const Node* next;
  };

  // What dfs does, inline in the constructor's loop too: a search that ends
  // at once returns after the write(2) of its one trace line, and such a
  // return is mispredicted (see Graph::getAdjVertices).
  void search(const Graph* g, int vid, int from);
  bool isVertex(int vid) const { return 0 <= vid && vid < N; }
  void refuseVertex(int vid) const;
  // Marks vid visited and puts it on the path at `depth`, with its list
  // fetched through getAdjVertices, which writes vid's trace line. The path
  // may move: a Frame& taken before this call is not valid after it.
  void enter(const Graph* g, int vid, std::size_t depth);

  int N;
  bool* wasVisited = nullptr;
  bool p_hasCycles = false;
  Frame* path = nullptr;
  std::size_t pathCapacity = 0;
};
