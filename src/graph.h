#pragma once

#include "output.h"

// One cell of an adjacency list: a neighbouring vertex and the next cell.
struct Node {
  explicit Node(int _id) : id(_id) {}
  int id;
  Node* next = nullptr;
};

// Graph is an undirected graph over the vertices 0..N-1, kept as one singly
// linked adjacency list per vertex: the edge {a, b} is stored as b in a's list
// and a in b's list, each list in insertion order. Insertions are checked, and
// out-of-range ids, self-loops and repeated edges are refused with a message
// on standard output. Adding an edge takes time proportional to the lists of
// its two ends; looking up a list (which traces the lookup) and degree() take
// time proportional to the list; printing takes time proportional to N plus
// the number of cells. Memory is proportional to N plus the number of cells.
// A graph, or a cell of a list, that cannot be allocated ends the run.
class Graph {
 public:
  // Builds N vertices with empty lists; a negative N ends the run.
  explicit Graph(int N);
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Adds the undirected edge {va, vb}, or reports why it cannot.
  void addEdge(int va, int vb);
  // Appends vb to va's list only, or reports why it cannot: an id out of
  // range, or vb already there. A self-loop is not refused here.
  void addAdj(int va, int vb);
  // Traces the lookup and returns vid's list: null when empty or out of range. The line
  // ends here, in the caller, as a return just after its write(2) is mispredicted.
  const Node* getAdjVertices(int vid) const {
    constexpr bool debug = true;
    Output& out = standardOutput();
    const Node* const head = putLookup(out, vid, debug);
    if (debug || !isVertex(vid)) out << endLine;
    return head;
  }

  int vertexCount() const { return p_vertexCount; }
  // The number of distinct edges added through addEdge.
  int edgeCount() const { return p_edgeCount; }
  // The length of vid's list; 0 when vid is out of range.
  int degree(int vid) const;

  // Writes every vertex's list, one line per vertex, after a header.
  void printAdj() const;

 private:
  bool isVertex(int vid) const { return 0 <= vid && vid < p_vertexCount; }
  // Writes the lookup's trace line where `traced`, and the refusal of an
  // out-of-range vid, but not the line's end; returns vid's list.
  const Node* putLookup(Output& out, int vid, bool traced) const;
  // Appends vb to the in-range va's list, or reports vb as already there;
  // whether it added a cell.
  bool append(int va, int vb);

  Node** adj = nullptr;
  int p_edgeCount = 0;
  int p_vertexCount;
};
