#include "graph.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>  // NOLINT(misc-include-cleaner): placement new, which the check does not see

#include "output.h"

namespace {

void writeIds(Output& out, const Node* head) {
  for (const Node* cell = head; cell != nullptr; cell = cell->next) {
    out.appendNumberThen(cell->id, ", ");
  }
}

// A list's cells come in runs, each a row of cells in one chunk: 1, 1, 2, 4,
// 8, then 16 at a time. A walk of a long list then goes from one cell to the
// next in memory nearly all the way, where cells taken one at a time would
// lie wherever the order of the pairs put them; and a list holds fewer than
// twice its cells, and at most 15 more once it is longer than 16.
constexpr int longestRun = 16;

// The cells a list of `length` cells reserves as it takes one more: 0 when
// the cell after its tail is its own already.
int runAfter(int length) {
  if (length < 2) return 1;
  if (length < longestRun) return (length & (length - 1)) == 0 ? length : 0;
  return length % longestRun == 0 ? longestRun : 0;
}

}  // namespace

// Cells 16 bytes apart on a 64-bit build, where malloc would give each a
// 32-byte block of its own.
struct Graph::Chunk {
  Chunk* older;
  alignas(Node) unsigned char cells[cellsPerChunk * sizeof(Node)];
};

// The heads come zeroed from the system, so that only the pages of lists in
// use become resident: a huge count costs nothing until its lists fill.
Graph::Graph(int N) : p_vertexCount(N) {
  // The heads are pointers: sizeof(Node*) is meant.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  if (N > 0) adj = static_cast<Node**>(std::calloc(static_cast<std::size_t>(N), sizeof(Node*)));
  if (N < 0 || (N > 0 && adj == nullptr)) {
    endRun(standardOutput() << "Graph(): cannot build a graph of " << N << " vertices. Abort.");
  }
}

// Each list's cells end from head to tail; their memory goes back with the
// chunks.
Graph::~Graph() {
  for (int vid = 0; vid < p_vertexCount; ++vid) {
    Node* cell = adj[vid];
    while (cell != nullptr) {
      Node* next = cell->next;
      std::destroy_at(cell);
      cell = next;
    }
  }
  while (chunks != nullptr) {
    Chunk* const older = chunks->older;
    std::free(chunks);
    chunks = older;
  }
  std::free(static_cast<void*>(adj));
}

void Graph::addEdge(int va, int vb) {
  Output& out = standardOutput();
  if (!isVertex(va) || !isVertex(vb)) {
    out << "AddEdge: edge " << va << ", " << vb << "is out of bounds 0, " << vertexCount() - 1
        << ". Abort." << endLine;
    return;
  }
  if (va == vb) {
    out << "AddEdge: edge " << va << ", " << vb << "is a self-referencing loop. Abort." << endLine;
    return;
  }
  // A repeated pair, whose two directions are stored already, is no new edge.
  const bool addedToA = append(va, vb);
  const bool addedToB = append(vb, va);
  if (addedToA || addedToB) ++p_edgeCount;
}

void Graph::addAdj(int va, int vb) {
  if (!isVertex(va) || !isVertex(vb)) {
    standardOutput() << "addAdj: edge " << va << ", " << vb << " is out of bounds 0, "
                     << vertexCount() - 1 << ". Abort." << endLine;
    return;
  }
  append(va, vb);
}

bool Graph::append(int va, int vb) {
  Node* tail = nullptr;
  int length = 0;
  for (Node* cell = adj[va]; cell != nullptr; cell = cell->next, ++length) {
    if (cell->id == vb) {
      standardOutput() << "addAdj(): duplicate adjacency " << vb << " already exists for " << va
                       << ". Ignorning add for " << vb << endLine;
      return false;
    }
    tail = cell;
  }
  const int run = runAfter(length);
  void* memory = nullptr;
  if (run == 0) {
    memory = tail + 1;  // the next cell of the tail's run
  } else {
    if (cellsLeft < run) {
      void* const chunk = std::malloc(sizeof(Chunk));
      if (chunk == nullptr) {
        endRun(standardOutput() << "addAdj(): cannot allocate adjacency " << vb << " for " << va
                                << ". Abort.");
      }
      // Default-initialized: the cells are storage, written one at a time.
      auto* const newest = new (chunk) Chunk;
      newest->older = chunks;
      chunks = newest;
      cellsLeft = cellsPerChunk;
    }
    memory = chunks->cells + static_cast<std::size_t>(cellsPerChunk - cellsLeft) * sizeof(Node);
    cellsLeft -= run;
  }
  Node* const cell = new (memory) Node(vb);
  (tail == nullptr ? adj[va] : tail->next) = cell;
  return true;
}

const Node* Graph::getAdjVertices(int vid) const {
  constexpr bool debug = true;
  Output& out = standardOutput();
  if constexpr (debug) out << "getAdjVertices() find vertices adjacent to " << vid << ": ";
  if (!isVertex(vid)) {
    out << "getAdjVertices: vertex " << vid << " is out of bounds 0, " << vertexCount() - 1
        << ". Abort." << endLine;
    return nullptr;
  }
  if constexpr (debug) {
    writeIds(out, adj[vid]);
    out << endLine;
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
  Output& out = standardOutput();
  out << "\nAdjacencies: All Vertices and their respective adj lists:" << endLine;
  for (int vid = 0; vid < p_vertexCount; ++vid) {
    out.appendNumberThen(vid, ": ");
    writeIds(out, adj[vid]);
    out << endLine;
  }
}
