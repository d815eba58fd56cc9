#include "graph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "capture_stdout.h"

// Every allocation of this test program is counted, so that a test can tell
// whether a graph gave back everything it took. Every form is replaced, the
// nothrow ones the program uses included: a sanitizer runtime supplies its
// own for any form left out, and its blocks would then reach free() here.
namespace {
long liveAllocations = 0;

void* allocate(std::size_t size) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++liveAllocations;
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  --liveAllocations;
  std::free(block);
}

void* allocateOrThrow(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace {

using Pairs = std::vector<std::pair<int, int>>;

std::vector<int> idsOf(const Node* head) {
  std::vector<int> ids;
  for (const Node* cell = head; cell != nullptr; cell = cell->next) ids.push_back(cell->id);
  return ids;
}

std::vector<int> listOf(const Graph& g, int vid) {
  const Node* head = nullptr;
  captureStdout([&] { head = g.getAdjVertices(vid); });
  return idsOf(head);
}

std::string addEdges(Graph& g, const Pairs& pairs) {
  return captureStdout([&] {
    for (const auto& [va, vb] : pairs) g.addEdge(va, vb);
  });
}

std::string printed(const Graph& g) {
  return captureStdout([&] { g.printAdj(); });
}

const char* const header = "\nAdjacencies: All Vertices and their respective adj lists:\n";

}  // namespace

TEST(Graph, KeepsListsInInsertionOrder) {
  Graph g(4);
  EXPECT_EQ(addEdges(g, {{0, 1}, {2, 0}, {0, 3}}), "");
  EXPECT_EQ(listOf(g, 0), (std::vector<int>{1, 2, 3}));
  for (int vid = 1; vid <= 3; ++vid) EXPECT_EQ(listOf(g, vid), std::vector<int>{0});
  EXPECT_EQ(g.edgeCount(), 3);
  EXPECT_EQ(g.degree(0), 3);
  EXPECT_EQ(g.degree(3), 1);
}

TEST(Graph, RefusesBadEdgesAndChangesNothing) {
  struct Row {
    const char* name;
    int N;
    Pairs before;
    std::pair<int, int> edge;
    const char* message;
  };
  const Row rows[] = {
      {"beyond the last vertex",
       5,
       {},
       {0, 5},
       "AddEdge: edge 0, 5is out of bounds 0, 4. Abort.\n"},
      {"negative id", 5, {}, {-1, 2}, "AddEdge: edge -1, 2is out of bounds 0, 4. Abort.\n"},
      {"no vertices at all", 0, {}, {0, 0}, "AddEdge: edge 0, 0is out of bounds 0, -1. Abort.\n"},
      {"bounds before self-loop",
       2,
       {},
       {2, 2},
       "AddEdge: edge 2, 2is out of bounds 0, 1. Abort.\n"},
      {"self-loop", 5, {}, {1, 1}, "AddEdge: edge 1, 1is a self-referencing loop. Abort.\n"},
      {"repeated edge",
       5,
       {{0, 1}},
       {0, 1},
       "addAdj(): duplicate adjacency 1 already exists for 0. Ignorning add for 1\n"
       "addAdj(): duplicate adjacency 0 already exists for 1. Ignorning add for 0\n"},
      {"repeated edge reversed, deep in the list",
       5,
       {{3, 0}, {3, 1}, {3, 2}},
       {1, 3},
       "addAdj(): duplicate adjacency 3 already exists for 1. Ignorning add for 3\n"
       "addAdj(): duplicate adjacency 1 already exists for 3. Ignorning add for 1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Graph g(row.N);
    addEdges(g, row.before);
    const std::string listsBefore = printed(g);
    const int edgesBefore = g.edgeCount();
    EXPECT_EQ(addEdges(g, {row.edge}), row.message);
    EXPECT_EQ(printed(g), listsBefore);
    EXPECT_EQ(g.edgeCount(), edgesBefore);
  }
}

TEST(Graph, AddAdjIsOneDirectionAndChecksOnlyRangeAndRepeats) {
  Graph g(3);
  std::string written = captureStdout([&] {
    g.addAdj(0, 1);
    g.addAdj(2, 2);
  });
  EXPECT_EQ(written, "");
  EXPECT_EQ(listOf(g, 0), std::vector<int>{1});
  EXPECT_EQ(listOf(g, 1), std::vector<int>{});
  EXPECT_EQ(listOf(g, 2), std::vector<int>{2});

  written = captureStdout([&] {
    g.addAdj(0, 3);
    g.addAdj(-1, 0);
    g.addAdj(0, 1);
  });
  EXPECT_EQ(written,
            "addAdj: edge 0, 3 is out of bounds 0, 2. Abort.\n"
            "addAdj: edge -1, 0 is out of bounds 0, 2. Abort.\n"
            "addAdj(): duplicate adjacency 1 already exists for 0. Ignorning add for 1\n");
  EXPECT_EQ(listOf(g, 0), std::vector<int>{1});
}

TEST(Graph, PrintsEveryList) {
  Graph empty(0);
  EXPECT_EQ(printed(empty), header);

  Graph g(3);
  EXPECT_EQ(printed(g), std::string(header) + "0: \n1: \n2: \n");
  addEdges(g, {{0, 1}, {0, 2}});
  EXPECT_EQ(printed(g), std::string(header) + "0: 1, 2, \n1: 0, \n2: 0, \n");
}

TEST(Graph, TracesEveryLookup) {
  Graph g(3);
  addEdges(g, {{0, 1}, {0, 2}});
  const Node* head = nullptr;
  EXPECT_EQ(captureStdout([&] { head = g.getAdjVertices(0); }),
            "getAdjVertices() find vertices adjacent to 0: 1, 2, \n");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->id, 1);

  Graph lonely(3);
  EXPECT_EQ(captureStdout([&] { head = lonely.getAdjVertices(2); }),
            "getAdjVertices() find vertices adjacent to 2: \n");
  EXPECT_EQ(head, nullptr);

  const Node sentinel(7);
  for (const int vid : {-1, 3}) {
    head = &sentinel;
    EXPECT_EQ(captureStdout([&] { head = g.getAdjVertices(vid); }),
              "getAdjVertices() find vertices adjacent to " + std::to_string(vid) +
                  ": getAdjVertices: vertex " + std::to_string(vid) +
                  " is out of bounds 0, 2. Abort.\n");
    EXPECT_EQ(head, nullptr);
  }
}

TEST(Graph, DegreeOfAMissingVertexIsZero) {
  Graph g(2);
  addEdges(g, {{0, 1}});
  EXPECT_EQ(g.degree(0), 1);
  EXPECT_EQ(g.degree(-1), 0);
  EXPECT_EQ(g.degree(2), 0);
}

TEST(Graph, DestructorFreesEveryCell) {
  std::stringbuf discarded;
  std::streambuf* const saved = std::cout.rdbuf(&discarded);
  const long before = liveAllocations;
  {
    // Lists of length zero, one and three.
    Graph g(5);
    g.addEdge(0, 1);
    g.addEdge(0, 2);
    g.addEdge(0, 3);
  }
  const long after = liveAllocations;
  std::cout.rdbuf(saved);
  EXPECT_EQ(after, before);
}

TEST(GraphDeathTest, NegativeVertexCountEndsTheRun) {
  // The refusal goes to standard output; point it at standard error to see it.
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        Graph g(-3);
      },
      testing::ExitedWithCode(1),
      "^Graph\\(\\): cannot build a graph of -3 vertices\\. Abort\\.\n$");
}
