#include "graph.h"

#include <cstddef>
#include <cstdlib>
#include <new>  // NOLINT(misc-include-cleaner): placement new, which the check does not see

#include "output.h"

namespace {

// A list's cells come in runs of 1, 1, 2, 4, 8, then 16 side by side, each a
// block from malloc, so that a walk of a long list goes from one cell to the
// next in memory nearly all the way; a list holds fewer than twice its cells.
constexpr int longestRun = 16;

// The cells of the run that starts at `position` of a list, or 0.
int runAt(int position) {
  if (position < 2) return 1;
  if (position < longestRun) return (position & (position - 1)) == 0 ? position : 0;
  return position % longestRun == 0 ? longestRun : 0;
}

// Puts vid's label and then each id of its list. Where a cell's next lies
// right after it, as within a run, the walk steps there by address, known at
// once, rather than waiting for the link's load.
struct ListLine {
  int vid;
  const Node* head;
  template <typename Put>
  [[gnu::always_inline]] void operator()(Put& put) const {
    put(vid, ": ");
    for (const Node* cell = head; cell != nullptr; cell = cell->next) {
      put(cell->id, ", ");
      while (cell->next == cell + 1) put((++cell)->id, ", ");
    }
  }
};

// Puts that line, but not its end: a list holds at most N ids, each below N.
[[gnu::always_inline]] inline Output& putLine(Output& out, int vid, const Node* head, int N) {
  out.writeNumbers(static_cast<std::size_t>(N) + 1, N - 1, ListLine{vid, head});
  return out;
}

}  // namespace

// The heads come zeroed, so that only the pages of lists in use are resident.
Graph::Graph(int N) : p_vertexCount(N) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression): the heads are pointers
  if (N > 0) adj = static_cast<Node**>(std::calloc(static_cast<std::size_t>(N), sizeof(Node*)));
  if (N < 0 || (N > 0 && adj == nullptr)) {
    endRun(standardOutput() << "Graph(): cannot build a graph of " << N << " vertices. Abort.");
  }
}

// Each list is freed from head to tail, a run as the walk leaves it.
Graph::~Graph() {
  for (int vid = 0; vid < p_vertexCount; ++vid) {
    Node* run = adj[vid];
    int position = 0;
    for (Node* cell = run; cell != nullptr; ++position) {
      Node* const next = cell->next;
      if (next == nullptr || runAt(position + 1) != 0) {
        std::free(run);
        run = next;
      }
      cell = next;
    }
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
  // Within a run, the cell after the tail is free: the run reserved it.
  const int run = runAt(length);
  void* const memory =
      run == 0 ? tail + 1 : std::malloc(static_cast<std::size_t>(run) * sizeof(Node));
  if (memory == nullptr) {
    endRun(standardOutput() << "addAdj(): cannot allocate adjacency " << vb << " for " << va
                            << ". Abort.");
  }
  Node* const cell = new (memory) Node(vb);
  (tail == nullptr ? adj[va] : tail->next) = cell;
  return true;
}

const Node* Graph::putLookup(Output& out, int vid, bool traced) const {
  if (traced) out << "getAdjVertices() find vertices adjacent to ";
  if (!isVertex(vid)) {
    if (traced) out << vid << ": ";
    out << "getAdjVertices: vertex " << vid << " is out of bounds 0, " << vertexCount() - 1
        << ". Abort.";
    return nullptr;
  }
  const Node* const head = adj[vid];
  if (traced) putLine(out, vid, head, p_vertexCount);
  return head;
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
  // Copied, since the text written might otherwise alias the fields.
  const int N = p_vertexCount;
  Node* const* const heads = adj;
  for (int vid = 0; vid < N; ++vid) putLine(out, vid, heads[vid], N) << endLine;
}
