#include "graph.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "line_writer.h"

namespace {

void writeIds(LineWriter& out, const Node* head) {
  for (const Node* cell = head; cell != nullptr; cell = cell->next) out << cell->id << ", ";
}

}  // namespace

Graph::Graph(int N)
    : adj(N < 0 ? nullptr : new (std::nothrow) Node*[static_cast<std::size_t>(N)]()),
      p_vertexCount(N) {
  if (adj == nullptr) {
    LineWriter out;
    out << "Graph(): cannot build a graph of " << N << " vertices. Abort.";
    out.endLine();
    std::exit(EXIT_FAILURE);
  }
}

Graph::~Graph() {
  for (int vid = 0; vid < p_vertexCount; ++vid) {
    Node* cell = adj[vid];
    while (cell != nullptr) {
      Node* next = cell->next;
      delete cell;
      cell = next;
    }
  }
  delete[] adj;
}

void Graph::addEdge(int va, int vb) {
  if (!isVertex(va) || !isVertex(vb)) {
    LineWriter out;
    out << "AddEdge: edge " << va << ", " << vb << "is out of bounds 0, " << vertexCount() - 1
        << ". Abort.";
    out.endLine();
    return;
  }
  if (va == vb) {
    LineWriter out;
    out << "AddEdge: edge " << va << ", " << vb << "is a self-referencing loop. Abort.";
    out.endLine();
    return;
  }
  const bool addedForward = addAdj(va, vb);
  const bool addedBackward = addAdj(vb, va);
  if (addedForward || addedBackward) ++p_edgeCount;
}

bool Graph::addAdj(int va, int vb) {
  if (!isVertex(va) || !isVertex(vb)) {
    LineWriter out;
    out << "addAdj: edge " << va << ", " << vb << " is out of bounds 0, " << vertexCount() - 1
        << ". Abort.";
    out.endLine();
    return false;
  }
  // Walk the links rather than the cells, so that an empty list and the tail
  // of a long one are the same case: the null link found is where vb goes.
  Node** link = &adj[va];
  for (; *link != nullptr; link = &(*link)->next) {
    if ((*link)->id == vb) {
      LineWriter out;
      out << "addAdj(): duplicate adjacency " << vb << " already exists for " << va
          << ". Ignorning add for " << vb;
      out.endLine();
      return false;
    }
  }
  *link = new (std::nothrow) Node(vb);
  if (*link == nullptr) {
    LineWriter out;
    out << "addAdj(): cannot allocate adjacency " << vb << " for " << va << ". Abort.";
    out.endLine();
    std::exit(EXIT_FAILURE);
  }
  return true;
}

const Node* Graph::getAdjVertices(int vid) const {
  constexpr bool debug = true;
  LineWriter out;
  if constexpr (debug) out << "getAdjVertices() find vertices adjacent to " << vid << ": ";
  if (!isVertex(vid)) {
    out << "getAdjVertices: vertex " << vid << " is out of bounds 0, " << vertexCount() - 1
        << ". Abort.";
    out.endLine();
    return nullptr;
  }
  if constexpr (debug) {
    writeIds(out, adj[vid]);
    out.endLine();
  }
  return adj[vid];
}

int Graph::degree(int vid) const {
  if (!isVertex(vid)) return 0;
  int count = 0;
  for (const Node* cell = adj[vid]; cell != nullptr; cell = cell->next) ++count;
  return count;
}

void Graph::printAdj() const {
  LineWriter out;
  out << "\nAdjacencies: All Vertices and their respective adj lists:";
  out.endLine();
  for (int vid = 0; vid < p_vertexCount; ++vid) {
    out << vid << ": ";
    writeIds(out, adj[vid]);
    out.endLine();
  }
}
