#pragma once

#include <cstddef>

#include "graph.h"

// CycleFinder decides whether an undirected graph has a cycle. Its constructor
// does the whole analysis: a depth-first search from every vertex not yet
// reached, so that every connected component is searched, with each list
// lookup traced by the graph, and then a report of the visited array. The
// search takes time proportional to N plus the number of list cells. Its
// memory is a visited flag per vertex, handed out zeroed by the system, and a
// stack of 16-byte frames, one per vertex on the current search path, which
// starts small and doubles as the path grows; the report is one line of 3
// bytes a vertex, held whole by the output. hasCycles() takes constant
// time. The finder keeps no pointer to the graph. The rule it applies is exact
// for graphs without self-loops or repeated cells, as Graph::addEdge keeps them.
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
  // `from` raises the cycle flag, as the recursive step would.
  void dfs(const Graph* g, int vid, int from);

 private:
  // A vertex on the search path and the next cell of its list to look at.
  struct Frame {
    int vid;
    const Node* next;
  };

  // Marks vid visited and puts it on the path at `depth`, with its list
  // fetched through getAdjVertices, which writes vid's trace line.
  void enter(const Graph* g, int vid, std::size_t depth);

  int N;
  bool* wasVisited = nullptr;
  bool p_hasCycles = false;
  Frame* path = nullptr;
  std::size_t pathCapacity = 0;
};
