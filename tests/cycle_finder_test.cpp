#include "cycle_finder.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "allocations.h"
#include "capture_stdout.h"
#include "graph.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

const std::string reportHeader =
    "\nCycleFinder(): The wasVisited[ ] array data member of the CycleFinder instance contains: \n";

void addEdges(Graph& g, const Pairs& pairs) {
  captureStdout([&] {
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
  const std::string output = captureStdout([&] { hasCycles = CycleFinder(&g).hasCycles(); });
  return {output, hasCycles};
}

// The search as a plain recursion over adjacency vectors, kept apart from the
// program's code, to tell what the program must write and decide.
struct RecursiveSearch {
  explicit RecursiveSearch(const std::vector<std::vector<int>>& adjacency)
      : lists(adjacency), visited(adjacency.size(), false) {}

  const std::vector<std::vector<int>>& lists;
  std::vector<bool> visited;
  std::string trace;
  bool hasCycles = false;

  void dfs(int v, int from) {
    visited[static_cast<std::size_t>(v)] = true;
    trace += "getAdjVertices() find vertices adjacent to " + std::to_string(v) + ": ";
    for (const int w : lists[static_cast<std::size_t>(v)]) trace += std::to_string(w) + ", ";
    trace += "\n";
    for (const int w : lists[static_cast<std::size_t>(v)]) {
      if (!visited[static_cast<std::size_t>(w)]) {
        dfs(w, v);
      } else if (w != from) {
        hasCycles = true;
      }
    }
  }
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
      {"star searched before its late branch",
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
      captureStdout([&] { g.addEdge(va, vb); });
    }
    RecursiveSearch reference(lists);
    std::string report;
    for (int vid = 0; vid < N; ++vid) {
      if (!reference.visited[static_cast<std::size_t>(vid)]) reference.dfs(vid, -1);
      report += "T, ";
    }
    SCOPED_TRACE("N = " + std::to_string(N) + ", pairs " + entered.str());
    const Analysis analysis = analyse(g);
    EXPECT_EQ(analysis.output, reference.trace + reportHeader + report + "\n");
    EXPECT_EQ(analysis.hasCycles, reference.hasCycles);
  }
}

TEST(CycleFinder, RefusesAnOutOfRangeStart) {
  Graph g(3);
  addEdges(g, {{0, 1}});
  captureStdout([&] {
    CycleFinder c(&g);
    EXPECT_EQ(captureStdout([&] { c.dfs(&g, 3, CycleFinder::noVertex); }),
              "CycleFinder::dfs(): vertex 3 is out of bounds 0, 2. Abort.\n");
    EXPECT_EQ(captureStdout([&] { c.dfs(&g, -1, CycleFinder::noVertex); }),
              "CycleFinder::dfs(): vertex -1 is out of bounds 0, 2. Abort.\n");
    EXPECT_FALSE(c.hasCycles());
  });
}

TEST(CycleFinder, SearchesAMillionVertexPathWithoutRunningOutOfStack) {
  constexpr int N = 1000000;
  runOnDefaultStack([] {
    Graph g(N);
    bool pathHasCycles = true;
    bool ringHasCycles = false;
    std::size_t traceBytes = 0;
    captureStdout([&] {
      for (int vid = 0; vid + 1 < N; ++vid) g.addEdge(vid, vid + 1);
      traceBytes = captureStdout([&] { pathHasCycles = CycleFinder(&g).hasCycles(); }).size();
      g.addEdge(N - 1, 0);
      ringHasCycles = CycleFinder(&g).hasCycles();
    });
    EXPECT_FALSE(pathHasCycles);
    EXPECT_TRUE(ringHasCycles);
    EXPECT_GT(traceBytes, std::size_t{N} * 40);
  });
}

TEST(CycleFinderDeathTest, SearchThatCannotBeAllocatedEndsTheRun) {
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        Graph g(4);
        allocations::failNext();
        CycleFinder c(&g);
      },
      testing::ExitedWithCode(1),
      "^CycleFinder\\(\\): cannot allocate the search for 4 vertices\\. Abort\\.\n$");
}
