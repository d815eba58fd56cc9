#include "cycle_finder.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "allocations.h"
#include "graph.h"
#include "output_capture.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

const std::string reportHeader =
    "\nCycleFinder(): The wasVisited[ ] array data member of the CycleFinder instance contains: \n";

void addEdges(Graph& g, const Pairs& pairs) {
  outputOf([&] {
    for (const auto& [va, vb] : pairs) g.addEdge(va, vb);
  });
}

// What the analysis writes, given trace lines in the short form "0: 1, 2, ".
std::string expectedOutput(const std::vector<std::string>& trace, const std::string& report) {
  std::string expected;
  for (const std::string& line : trace) {
    expected += "getAdjVertices() find vertices adjacent to " + line + "\n";
  }
  return expected + reportHeader + report + "\n";
}

struct Analysis {
  std::string output;
  bool hasCycles;
};

Analysis analyse(const Graph& g) {
  bool hasCycles = false;
  const std::string output = outputOf([&] { hasCycles = CycleFinder(&g).hasCycles(); });
  return {output, hasCycles};
}

// The trace as a plain recursion over adjacency vectors, kept apart from the
// program's code, to tell what the program must write.
struct RecursiveTrace {
  explicit RecursiveTrace(const std::vector<std::vector<int>>& adjacency)
      : lists(adjacency), visited(adjacency.size(), false) {}

  const std::vector<std::vector<int>>& lists;
  std::vector<bool> visited;
  std::string trace;

  void dfs(int v) {
    visited[static_cast<std::size_t>(v)] = true;
    trace += "getAdjVertices() find vertices adjacent to " + std::to_string(v) + ": ";
    for (const int w : lists[static_cast<std::size_t>(v)]) trace += std::to_string(w) + ", ";
    trace += "\n";
    for (const int w : lists[static_cast<std::size_t>(v)]) {
      if (!visited[static_cast<std::size_t>(w)]) dfs(w);
    }
  }
};

// Whether distinct edges close a cycle, by union-find: an edge whose ends are
// already connected closes one.
class Components {
 public:
  explicit Components(int N) : root(static_cast<std::size_t>(N)) {
    std::iota(root.begin(), root.end(), 0);
  }
  // Joins the components of va and vb; tells whether they were one already.
  bool join(int va, int vb) {
    const int a = find(va);
    const int b = find(vb);
    root[static_cast<std::size_t>(a)] = b;
    return a == b;
  }

 private:
  int find(int v) {
    while (root[static_cast<std::size_t>(v)] != v) v = root[static_cast<std::size_t>(v)];
    return v;
  }
  std::vector<int> root;
};

// Runs `work` on a thread with the usual 8 MiB stack, whatever this shell's limit is.
void runOnDefaultStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, std::size_t{8} << 20);
  pthread_t thread;
  auto* job = const_cast<std::function<void()>*>(&work);
  const int started = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        (*static_cast<std::function<void()>*>(argument))();
        return nullptr;
      },
      job);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(started, 0);
  pthread_join(thread, nullptr);
}

}  // namespace

TEST(CycleFinder, SearchesEveryComponentInOrder) {
  struct Row {
    const char* name;
    int N;
    Pairs edges;
    std::vector<std::string> trace;
    std::string report;
    bool hasCycles;
  };
  const Row rows[] = {
      {"no vertices", 0, {}, {}, "", false},
      {"isolated vertices", 3, {}, {"0: ", "1: ", "2: "}, "T, T, T, ", false},
      {"single edge", 2, {{0, 1}}, {"0: 1, ", "1: 0, "}, "T, T, ", false},
      {"path", 3, {{0, 1}, {1, 2}}, {"0: 1, ", "1: 0, 2, ", "2: 1, "}, "T, T, T, ", false},
      {"triangle",
       3,
       {{0, 1}, {1, 2}, {2, 0}},
       {"0: 1, 2, ", "1: 0, 2, ", "2: 1, 0, "},
       "T, T, T, ",
       true},
      {"cycle only in the second component",
       5,
       {{0, 1}, {2, 3}, {3, 4}, {4, 2}},
       {"0: 1, ", "1: 0, ", "2: 3, 4, ", "3: 2, 4, ", "4: 3, 2, "},
       "T, T, T, T, T, ",
       true},
      {"path searched from an inner vertex, one side at a time",
       5,
       {{0, 3}, {3, 4}, {0, 1}, {1, 2}},
       {"0: 3, 1, ", "3: 0, 4, ", "4: 3, ", "1: 0, 2, ", "2: 1, "},
       "T, T, T, T, T, ",
       false},
      {"ring of six",
       6,
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {0, 5}},
       {"0: 1, 5, ", "1: 0, 2, ", "2: 1, 3, ", "3: 2, 4, ", "4: 3, 5, ", "5: 4, 0, "},
       "T, T, T, T, T, T, ",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Graph g(row.N);
    addEdges(g, row.edges);
    const Analysis analysis = analyse(g);
    EXPECT_EQ(analysis.output, expectedOutput(row.trace, row.report));
    EXPECT_EQ(analysis.hasCycles, row.hasCycles);
  }
}

TEST(CycleFinder, MatchesTheRecursiveSearchOnRandomGraphs) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 500; ++round) {
    const int N = std::uniform_int_distribution<int>(0, 12)(random);
    Graph g(N);
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(N));
    std::set<std::pair<int, int>> edges;
    Components components(N);
    bool closesCycle = false;
    const int tries = N == 0 ? 0 : std::uniform_int_distribution<int>(0, 2 * N)(random);
    std::ostringstream entered;
    for (int i = 0; i < tries; ++i) {
      std::uniform_int_distribution<int> pick(0, N - 1);
      const int va = pick(random);
      const int vb = pick(random);
      entered << va << ' ' << vb << ' ';
      if (va == vb || !edges.insert({std::min(va, vb), std::max(va, vb)}).second) continue;
      lists[static_cast<std::size_t>(va)].push_back(vb);
      lists[static_cast<std::size_t>(vb)].push_back(va);
      if (components.join(va, vb)) closesCycle = true;
      outputOf([&] { g.addEdge(va, vb); });
    }
    RecursiveTrace reference(lists);
    std::string report;
    for (int vid = 0; vid < N; ++vid) {
      if (!reference.visited[static_cast<std::size_t>(vid)]) reference.dfs(vid);
      report += "T, ";
    }
    SCOPED_TRACE("N = " + std::to_string(N) + ", pairs " + entered.str());
    const Analysis analysis = analyse(g);
    EXPECT_EQ(analysis.output, reference.trace + reportHeader + report + "\n");
    EXPECT_EQ(analysis.hasCycles, closesCycle);
  }
}

// A self-loop, which only addAdj can make, is a cycle at the root too: the
// root is entered from no vertex, so its own id in its list is not the way
// back.
TEST(CycleFinder, SelfLoopAtTheRootIsACycle) {
  Graph g(1);
  outputOf([&] { g.addAdj(0, 0); });
  const Analysis analysis = analyse(g);
  EXPECT_EQ(analysis.output, expectedOutput({"0: 0, "}, "T, "));
  EXPECT_TRUE(analysis.hasCycles);
}

// A search entered from a vertex takes that vertex, visited, for the way
// back at its root as at any depth; entered from no vertex, the same
// neighbour closes a cycle. The analysis itself enters every root from no
// vertex, so only dfs, called again on a visited graph, shows the root's rule.
TEST(CycleFinder, TakesTheVertexItCameFromAsTheWayBack) {
  Graph g(2);
  addEdges(g, {{0, 1}});
  std::optional<CycleFinder> c;
  outputOf([&] { c.emplace(&g); });
  ASSERT_FALSE(c->hasCycles());
  EXPECT_EQ(outputOf([&] { c->dfs(&g, 1, 0); }),
            "getAdjVertices() find vertices adjacent to 1: 0, \n");
  EXPECT_FALSE(c->hasCycles());
  outputOf([&] { c->dfs(&g, 1, CycleFinder::noVertex); });
  EXPECT_TRUE(c->hasCycles());
}

TEST(CycleFinder, RefusesAnOutOfRangeStart) {
  Graph g(3);
  addEdges(g, {{0, 1}});
  std::optional<CycleFinder> c;
  outputOf([&] { c.emplace(&g); });  // its own analysis is not what is checked here
  for (const int vid : {3, 4, INT_MAX, -1, INT_MIN}) {
    EXPECT_EQ(
        outputOf([&] { c->dfs(&g, vid, CycleFinder::noVertex); }),
        "CycleFinder::dfs(): vertex " + std::to_string(vid) + " is out of bounds 0, 2. Abort.\n");
  }
  EXPECT_FALSE(c->hasCycles());
}

// dfs is public and takes its graph: one larger than the finder was built for
// has neighbours the finder holds no flag for. Each is refused as a start
// would be, no flag is read or written, and the walk goes on past it.
TEST(CycleFinder, RefusesNeighboursItHoldsNoFlagFor) {
  Graph one(1);
  Graph two(2);
  Graph star(3);
  Graph path(100);
  addEdges(two, {{0, 1}});
  addEdges(star, {{0, 2}, {0, 1}});
  addEdges(path, {{0, 1}, {1, 2}});
  std::optional<CycleFinder> overOne;
  std::optional<CycleFinder> overTwo;
  // Their own analyses are not what is checked here.
  outputOf([&] {
    overOne.emplace(&one);
    overTwo.emplace(&two);
  });
  EXPECT_EQ(outputOf([&] { overOne->dfs(&path, 0, CycleFinder::noVertex); }),
            "getAdjVertices() find vertices adjacent to 0: 1, \n"
            "CycleFinder::dfs(): vertex 1 is out of bounds 0, 0. Abort.\n");
  EXPECT_FALSE(overOne->hasCycles());

  // 2 is refused; 1 comes after it, visited and not where the walk came
  // from, so the walk went on.
  EXPECT_EQ(outputOf([&] { overTwo->dfs(&star, 0, CycleFinder::noVertex); }),
            "getAdjVertices() find vertices adjacent to 0: 2, 1, \n"
            "CycleFinder::dfs(): vertex 2 is out of bounds 0, 1. Abort.\n");
  EXPECT_TRUE(overTwo->hasCycles());
}

// A path of a million vertices, then the same path closed into a ring: each
// search goes a million deep, and each writes its whole trace, which is
// compared line for line.
TEST(CycleFinder, SearchesAMillionVertexPathWithoutRunningOutOfStack) {
  constexpr int N = 1000000;
  runOnDefaultStack([] {
    Graph g(N);
    bool pathHasCycles = true;
    bool ringHasCycles = false;
    outputOf([&] {
      for (int vid = 0; vid + 1 < N; ++vid) g.addEdge(vid, vid + 1);
    });
    const std::string written = outputOf([&] {
      pathHasCycles = CycleFinder(&g).hasCycles();
      g.addEdge(N - 1, 0);
      ringHasCycles = CycleFinder(&g).hasCycles();
    });
    EXPECT_FALSE(pathHasCycles);
    EXPECT_TRUE(ringHasCycles);

    // The ring's lists differ from the path's at its two ends only.
    const auto trace = [](bool ring) {
      std::vector<std::string> lines{ring ? "0: 1, " + std::to_string(N - 1) + ", " : "0: 1, "};
      for (int vid = 1; vid < N; ++vid) {
        const int next = vid + 1 < N ? vid + 1 : ring ? 0 : -1;
        lines.push_back(std::to_string(vid) + ": " + std::to_string(vid - 1) + ", " +
                        (next >= 0 ? std::to_string(next) + ", " : ""));
      }
      return lines;
    };
    std::string report;
    for (int vid = 0; vid < N; ++vid) report += "T, ";
    const std::string expected =
        expectedOutput(trace(false), report) + expectedOutput(trace(true), report);
    if (written != expected) {
      const auto at = static_cast<std::size_t>(
          std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first -
          written.begin());
      ADD_FAILURE() << "the trace differs from byte " << at << ": written "
                    << written.substr(at, 100) << "... expected " << expected.substr(at, 100);
    }
  });
}

// The search's memory follows the deepest path but never passes N frames: a
// path through every vertex of a graph smaller than the first 16 frames
// takes N flags and N frames, a path of 16 in a graph of 1,000 the first 16
// frames alone and one of 17 those and 32, and a path of 40 vertices in a
// graph of 1,000 its flags and, over all the steps of its doubling, at most
// four frames a vertex of it.
TEST(CycleFinder, HoldsNoMoreFramesThanThePathNeeds) {
  struct Frame {  // as large as the search's frame: an id and a list position
    int vid;
    const Node* next;
  };
  struct Row {
    int N;
    int path;
    std::size_t mostFrames;
  };
  for (const Row row : {Row{1, 1, 1}, Row{2, 2, 2}, Row{5, 5, 5}, Row{16, 16, 16},
                        Row{1000, 16, 16}, Row{1000, 17, 16 + 32}, Row{1000, 40, 4 * 40}}) {
    SCOPED_TRACE("a path of " + std::to_string(row.path) + " in " + std::to_string(row.N) +
                 " vertices");
    Graph g(row.N);
    for (int vid = 0; vid + 1 < row.path; ++vid) g.addEdge(vid, vid + 1);
    const unsigned long long before = allocations::requested();
    outputOf([&] { const CycleFinder c(&g); });
    const unsigned long long frames =
        allocations::requested() - before - static_cast<unsigned>(row.N);
    EXPECT_LE(frames, row.mostFrames * sizeof(Frame));
    EXPECT_GE(frames, static_cast<unsigned>(row.path) * sizeof(Frame));
  }
}

// The refusals go to standard output; the death tests point it at standard
// error, where they can be seen.
TEST(CycleFinderDeathTest, SearchThatCannotBeAllocatedEndsTheRun) {
  // The visited flags of a hundred million vertices, with far less address
  // space left than they need.
  EXPECT_EXIT(
      {
        const RedirectedOutput toStandardError(STDERR_FILENO);
        Graph g(100000000);
        allocations::leaveLittleAddressSpace(std::size_t{64} << 20);
        CycleFinder c(&g);
      },
      testing::ExitedWithCode(1),
      "CycleFinder\\(\\): cannot allocate the search for 100000000 vertices\\. Abort\\.\n$");
  // The stack of a path deeper than the address space left can hold: the
  // search stops where its stack cannot grow.
  EXPECT_EXIT(
      {
        constexpr int N = 1000000;
        Graph g(N);
        for (int vid = 0; vid + 1 < N; ++vid) g.addEdge(vid, vid + 1);
        allocations::leaveLittleAddressSpace(std::size_t{4} << 20);
        const RedirectedOutput toStandardError(STDERR_FILENO);
        CycleFinder c(&g);
      },
      testing::ExitedWithCode(1),
      "find vertices adjacent to [0-9]+: [0-9]+, [0-9]+, \n"
      "CycleFinder\\(\\): cannot allocate the search for 1000000 vertices\\. Abort\\.\n$");
}

// The search's memory, for the smallest counts too: the flags of one vertex,
// the path of one vertex, and nothing at all for no vertices.
TEST(CycleFinderDeathTest, AllocationThatFailsEndsTheRun) {
  struct Row {
    const char* name;
    int N;
    int allowed;  // allocations granted before the one that fails
    int status;
    std::string output;
  };
  const std::string refusal =
      "CycleFinder\\(\\): cannot allocate the search for 1 vertices\\. Abort\\.\n$";
  const Row rows[] = {
      {"the flags of one vertex", 1, 0, 1, "^" + refusal},
      {"the path of one vertex", 1, 1, 1, "^" + refusal},
      {"nothing for no vertices", 0, 0, 0,
       "^\nCycleFinder\\(\\): The wasVisited\\[ \\] array data member of the CycleFinder "
       "instance contains: \n\n$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          {
            const Graph g(row.N);
            const RedirectedOutput toStandardError(STDERR_FILENO);
            allocations::failNext(row.allowed);
            const CycleFinder c(&g);
          }
          std::exit(0);
        },
        testing::ExitedWithCode(row.status), row.output);
  }
}
