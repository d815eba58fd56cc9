#include "graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "allocations.h"
#include "output_capture.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

std::vector<int> idsOf(const Node* head) {
  std::vector<int> ids;
  for (const Node* cell = head; cell != nullptr; cell = cell->next) ids.push_back(cell->id);
  return ids;
}

std::vector<int> listOf(const Graph& g, int vid) {
  const Node* head = nullptr;
  outputOf([&] { head = g.getAdjVertices(vid); });
  return idsOf(head);
}

std::string addEdges(Graph& g, const Pairs& pairs) {
  return outputOf([&] {
    for (const auto& [va, vb] : pairs) g.addEdge(va, vb);
  });
}

std::string printed(const Graph& g) {
  return outputOf([&] { g.printAdj(); });
}

const char* const header = "\nAdjacencies: All Vertices and their respective adj lists:\n";

}  // namespace

// A copy would share the cells and free them twice.
static_assert(!std::is_copy_constructible_v<Graph> && !std::is_copy_assignable_v<Graph>);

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
  std::string written = outputOf([&] {
    g.addAdj(0, 1);
    g.addAdj(2, 2);
  });
  EXPECT_EQ(written, "");
  EXPECT_EQ(listOf(g, 0), std::vector<int>{1});
  EXPECT_EQ(listOf(g, 1), std::vector<int>{});
  EXPECT_EQ(listOf(g, 2), std::vector<int>{2});

  written = outputOf([&] {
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

// An edge counts once both its directions are stored, however it got there.
TEST(Graph, CountsEachEdgeOnce) {
  Graph g(3);
  outputOf([&] {
    g.addAdj(0, 1);
    g.addEdge(0, 1);
    g.addEdge(1, 0);
    g.addEdge(0, 1);
    g.addAdj(2, 1);
    g.addEdge(1, 2);
  });
  EXPECT_EQ(listOf(g, 0), std::vector<int>{1});
  EXPECT_EQ(listOf(g, 1), (std::vector<int>{0, 2}));
  EXPECT_EQ(listOf(g, 2), std::vector<int>{1});
  EXPECT_EQ(g.edgeCount(), 2);
}

TEST(Graph, PrintsEveryList) {
  const long before = allocations::live();
  Graph empty(0);
  EXPECT_EQ(allocations::live(), before) << "a graph of no vertices holds nothing";
  EXPECT_EQ(printed(empty), header);

  Graph g(3);
  EXPECT_EQ(printed(g), std::string(header) + "0: \n1: \n2: \n");
  addEdges(g, {{0, 1}, {0, 2}});
  EXPECT_EQ(printed(g), std::string(header) + "0: 1, 2, \n1: 0, \n2: 0, \n");
}

// The ids on either side of the output's table of small numbers, and labels
// past it, in graphs just within it, just past it and well past it (and
// about 512, where it once ended).
TEST(Graph, PrintsIdsOnEitherSideOfTheTable) {
  for (const int N : {511, 512, 513, 514, 999, 1000, 1001, 1002}) {
    SCOPED_TRACE("a graph of " + std::to_string(N) + " vertices");
    Graph g(N);
    const int last = N - 1;
    addEdges(g, {{last, 0}, {last, last - 1}, {last - 2, last}});
    const std::string lastLine = std::to_string(last) + ": 0, " + std::to_string(last - 1) + ", " +
                                 std::to_string(last - 2) + ", \n";
    const std::string echo = printed(g);
    EXPECT_EQ(echo.substr(echo.size() - lastLine.size()), lastLine);
    EXPECT_NE(echo.find("\n0: " + std::to_string(last) + ", \n"), std::string::npos);
    EXPECT_EQ(outputOf([&] { g.getAdjVertices(last); }),
              "getAdjVertices() find vertices adjacent to " + lastLine);
  }
}

// A trace line that starts with the program's 64 KiB buffer nearly full:
// its list cannot be known to fit, so it is written number by number, and
// arrives whole in two writes, the full buffer and the rest, for ids of the
// table and past it.
TEST(Graph, TracesAListThatStartsNearTheBufferEnd) {
  for (const int firstLeaf : {1, 900}) {
    SCOPED_TRACE("leaves from " + std::to_string(firstLeaf));
    Graph g(firstLeaf + 100);
    std::string ids;
    for (int leaf = firstLeaf; leaf < firstLeaf + 100; ++leaf) {
      g.addEdge(0, leaf);
      ids += std::to_string(leaf) + ", ";
    }
    const std::string text(65536 - 200, 'x');
    const std::vector<std::string> records = writesOf(text, [&] { g.getAdjVertices(0); });
    ASSERT_EQ(records.size(), std::size_t{2});
    EXPECT_EQ(records[0].size(), std::size_t{65536});
    EXPECT_TRUE(records[0] + records[1] ==
                text + "getAdjVertices() find vertices adjacent to 0: " + ids + "\n");
  }
}

namespace {

constexpr std::size_t programBuffer = 65536;

// `text` as the buffer writes it: whole lines, each in one write where it
// fits, and a line longer than what is left cut only where the buffer fills.
std::vector<std::string> piecesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> pieces;
  std::size_t pending = 0;
  for (std::string line : lines) {
    while (pending + line.size() > programBuffer) {
      const std::size_t piece = programBuffer - pending;
      if (pending == 0) {
        pieces.push_back(line.substr(0, piece));
      } else {
        pieces.back() += line.substr(0, piece);
      }
      line.erase(0, piece);
      pending = 0;
    }
    if (pending == 0) {
      pieces.push_back(line);
    } else {
      pieces.back() += line;
    }
    pending = line.back() == '\n' ? 0 : pending + line.size();
  }
  return pieces;
}

// Whether the writes are the pieces expected; on failure, their sizes.
testing::AssertionResult sameWrites(const std::vector<std::string>& written,
                                    const std::vector<std::string>& expected) {
  if (written == expected) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "written " << written.size() << " pieces of sizes";
  for (const std::string& piece : written) failure << " " << piece.size();
  failure << "; expected " << expected.size() << " of sizes";
  for (const std::string& piece : expected) failure << " " << piece.size();
  return failure;
}

}  // namespace

// The longest list a graph can hold, every vertex, the owner's own id
// included (which addAdj puts in and addEdge refuses), traced with every
// room from none up to past the line's need left in the program's buffer:
// the line arrives whole, in one write where it fits, and cut only where the
// buffer fills where it does not, for ids of the table and past it.
TEST(Graph, TracesTheLongestListWithEveryRoomLeft) {
  for (const int N : {1, 2, 5, 99, 999, 1000, 1001, 5000}) {
    SCOPED_TRACE("a graph of " + std::to_string(N) + " vertices");
    Graph g(N);
    const int last = N - 1;
    std::string line = "getAdjVertices() find vertices adjacent to " + std::to_string(last) + ": ";
    for (int vid = 0; vid < N; ++vid) {
      g.addAdj(last, vid);
      line += std::to_string(vid) + ", ";
    }
    line += "\n";
    for (std::size_t room = 1; room <= line.size() + 2; ++room) {
      const std::string before(programBuffer - room, 'x');
      ASSERT_TRUE(
          sameWrites(writesOf(before, [&] { g.getAdjVertices(last); }), piecesOf({before, line})))
          << "with " << room << " bytes left";
    }
  }
}

// A star whose centre's list is longer than the program's buffer: the echo
// and the trace write that line in pieces that fill the buffer, and every
// other line whole.
TEST(Graph, WritesAListLongerThanTheBuffer) {
  const int N = 12000;
  Graph g(N);
  std::vector<std::string> echo = {"\nAdjacencies: All Vertices and their respective adj lists:\n",
                                   "0: "};
  for (int leaf = 1; leaf < N; ++leaf) {
    g.addEdge(0, leaf);
    echo[1] += std::to_string(leaf) + ", ";
    echo.push_back(std::to_string(leaf) + ": 0, \n");
  }
  echo[1] += "\n";
  ASSERT_GT(echo[1].size(), programBuffer);
  EXPECT_TRUE(sameWrites(writesOf("", [&] { g.printAdj(); }), piecesOf(echo)));
  const std::string trace = "getAdjVertices() find vertices adjacent to " + echo[1];
  EXPECT_TRUE(sameWrites(writesOf("", [&] { g.getAdjVertices(0); }), piecesOf({trace})));
}

TEST(Graph, TracesEveryLookup) {
  Graph g(3);
  addEdges(g, {{0, 1}, {0, 2}});
  const Node* head = nullptr;
  EXPECT_EQ(outputOf([&] { head = g.getAdjVertices(0); }),
            "getAdjVertices() find vertices adjacent to 0: 1, 2, \n");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->id, 1);

  Graph lonely(3);
  EXPECT_EQ(outputOf([&] { head = lonely.getAdjVertices(2); }),
            "getAdjVertices() find vertices adjacent to 2: \n");
  EXPECT_EQ(head, nullptr);

  const Node sentinel(7);
  for (const int vid : {-1, 3}) {
    head = &sentinel;
    EXPECT_EQ(outputOf([&] { head = g.getAdjVertices(vid); }),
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

// A list takes its cells in runs of 1, 1, 2, 4, 8, then 16, each a block of
// its own, so that a walk goes from cell to cell in memory but where a run
// ends: whether one list grows alone or several grow in turn, each list's
// cells lie side by side within each run, and the graph holds the heads and
// one block a run, of just the run's cells.
TEST(Graph, KeepsEachRunOfAListSideBySide) {
  const std::vector<int> runStarts = {0, 1, 2, 4, 8, 16, 32, 48, 64, 80, 96};
  struct Row {
    const char* name;
    int lists;
    int cellsEach;
    int blocksEach;
    int reservedEach;  // the cells of its runs
  };
  const Row rows[] = {
      {"a list of one cell", 1, 1, 1, 1},
      {"a list that ends inside its run of 8", 1, 12, 5, 16},
      {"a list that fills its first run of 16", 1, 32, 6, 32},
      {"one list of 100 cells", 1, 100, 11, 112},
      {"four lists of 100 cells, a cell each in turn", 4, 100, 11, 112},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const long before = allocations::live();
    const unsigned long long bytesBefore = allocations::requested();
    {
      Graph g(row.cellsEach);
      for (int id = 0; id < row.cellsEach; ++id) {
        for (int vid = 0; vid < row.lists; ++vid) g.addAdj(vid, id);
      }
      EXPECT_EQ(allocations::live() - before, 1 + row.lists * row.blocksEach);
      EXPECT_EQ(allocations::requested() - bytesBefore,
                sizeof(Node*) * static_cast<unsigned>(row.cellsEach) +
                    sizeof(Node) * static_cast<unsigned>(row.lists * row.reservedEach));
      for (int vid = 0; vid < row.lists; ++vid) {
        const Node* head = nullptr;
        outputOf([&] { head = g.getAdjVertices(vid); });
        int position = 0;
        for (const Node* cell = head; cell != nullptr; cell = cell->next, ++position) {
          ASSERT_EQ(cell->id, position);
          const bool runEnds =
              std::find(runStarts.begin(), runStarts.end(), position + 1) != runStarts.end();
          if (cell->next != nullptr && !runEnds) {
            EXPECT_EQ(cell->next, cell + 1) << "list " << vid << ", cell " << position;
          }
        }
        EXPECT_EQ(position, row.cellsEach);
      }
    }
    EXPECT_EQ(allocations::live(), before);
  }
}

// The walk steps by address only where a cell's link says that the next cell
// lies right after it. An allocator that places each block right below the
// one before puts a list's runs side by side the other way round.
TEST(Graph, PrintsListsWhoseRunsLieTheOtherWayRound) {
  alignas(16) static char arena[4096];
  Graph g(10);
  allocations::placeDownward(arena, sizeof arena);
  for (int id = 1; id < 10; ++id) g.addAdj(0, id);
  allocations::placeDownward(nullptr, 0);
  const Node* head = nullptr;
  EXPECT_EQ(outputOf([&] { head = g.getAdjVertices(0); }),
            "getAdjVertices() find vertices adjacent to 0: 1, 2, 3, 4, 5, 6, 7, 8, 9, \n");
  EXPECT_EQ(head->next, head - 1) << "the second run lies right below the first";
}

TEST(Graph, DestructorFreesEveryCell) {
  long before = 0;
  long after = 0;
  outputOf([&] {
    before = allocations::live();
    {
      // Lists of length zero, one and three.
      Graph g(5);
      g.addEdge(0, 1);
      g.addEdge(0, 2);
      g.addEdge(0, 3);
    }
    after = allocations::live();
  });
  EXPECT_EQ(after, before);
}

// Each graph that cannot be built and each allocation that fails ends the
// run, for the smallest counts too: a graph of no vertices allocates nothing,
// so it has nothing to refuse. A cell allocates only where it starts a run of
// its list. The refusals go to standard output; the death tests point it at
// standard error, where they can be seen.
TEST(GraphDeathTest, WhatCannotBeAllocatedEndsTheRun) {
  struct Row {
    const char* name;
    void (*run)();
    int status;
    const char* output;
  };
  const Row rows[] = {
      {"a negative count", [] { const Graph g(-3); }, 1,
       "^Graph\\(\\): cannot build a graph of -3 vertices\\. Abort\\.\n$"},
      {"the count just below 0", [] { const Graph g(-1); }, 1,
       "^Graph\\(\\): cannot build a graph of -1 vertices\\. Abort\\.\n$"},
      // 16 GiB of list heads, with far less address space left.
      {"the list heads of the largest count",
       [] {
         allocations::leaveLittleAddressSpace(std::size_t{64} << 20);
         const Graph g(2147483647);
       },
       1, "Graph\\(\\): cannot build a graph of 2147483647 vertices\\. Abort\\.\n$"},
      {"the list heads of one vertex",
       [] {
         allocations::failNext();
         const Graph g(1);
       },
       1, "^Graph\\(\\): cannot build a graph of 1 vertices\\. Abort\\.\n$"},
      {"no list heads for no vertices",
       [] {
         allocations::failNext();
         const Graph g(0);
         g.printAdj();
       },
       0, "^\nAdjacencies: All Vertices and their respective adj lists:\n$"},
      {"the first run, for a self-loop in a graph of one vertex",
       [] {
         Graph g(1);
         allocations::failNext();
         g.addAdj(0, 0);
       },
       1, "^addAdj\\(\\): cannot allocate adjacency 0 for 0\\. Abort\\.\n$"},
      {"the first run, for the second cell of an edge",
       [] {
         Graph g(2);
         allocations::failNext(1);
         g.addEdge(0, 1);
       },
       1, "^addAdj\\(\\): cannot allocate adjacency 0 for 1\\. Abort\\.\n$"},
      {"the run of 16, for the 17th cell of a list",
       [] {
         Graph g(18);
         for (int leaf = 1; leaf <= 16; ++leaf) g.addAdj(0, leaf);
         allocations::failNext();
         g.addEdge(0, 17);
       },
       1, "^addAdj\\(\\): cannot allocate adjacency 17 for 0\\. Abort\\.\n$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          {
            const RedirectedOutput toStandardError(STDERR_FILENO);
            row.run();
          }
          std::exit(0);
        },
        testing::ExitedWithCode(row.status), row.output);
  }
}
