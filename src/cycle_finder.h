#pragma once

#include "graph.h"

// CycleFinder decides whether an undirected graph has a cycle. Its constructor
// does the whole analysis: a depth-first search from every vertex not yet
// reached, so that every connected component is searched, with each list
// lookup traced by the graph, and then a report of the visited array. The
// search takes time proportional to N plus the number of list cells and needs
// memory proportional to N: a visited flag per vertex and a frame per vertex
// on the current search path. hasCycles() takes constant time. The finder
// keeps no pointer to the graph.
class CycleFinder {
 public:
  // Stands for "no vertex" where a search is entered from nowhere.
  static constexpr int noVertex = -1;

  explicit CycleFinder(const Graph* g);
  ~CycleFinder();
  CycleFinder(const CycleFinder&) = delete;
  CycleFinder& operator=(const CycleFinder&) = delete;

  bool hasCycles() const { return p_hasCycles; }

  // Searches everything reachable from vid that is not yet visited, vid having
  // been entered from the vertex `from` (or noVertex).
  void dfs(const Graph* g, int vid, int from);

 private:
  // A vertex on the search path and the next cell of its list to look at.
  struct Frame {
    int vid;
    const Node* next;
  };

  const Node* enter(const Graph* g, int vid);

  int N;
  bool* wasVisited;
  bool p_hasCycles = false;
  Frame* path;
};
