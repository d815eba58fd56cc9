// Micro-benchmarks of the graph store and the cycle analysis. Output goes to
// /dev/null, so the figures are the program's own work: building and walking
// lists, assembling lines, formatting numbers and one write(2) per line.
// Each benchmark reports its time per cell (per_cell, or per_cell_walked for
// addEdge), which stays flat as the size grows when the work is linear in
// the cells.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "cycle_finder.h"
#include "graph.h"
#include "output_capture.h"

namespace {

// While it lives, the program's output goes to /dev/null. It must not outlive
// the benchmark's loop: the benchmark library reports on standard output.
class DiscardedOutput {
 public:
  DiscardedOutput() : null(::open("/dev/null", O_WRONLY)), redirected(null) {}
  ~DiscardedOutput() { ::close(null); }
  DiscardedOutput(const DiscardedOutput&) = delete;
  DiscardedOutput& operator=(const DiscardedOutput&) = delete;

 private:
  int null;
  RedirectedOutput redirected;
};

// Counts `count` things per iteration and shows the time each one takes.
void timePer(benchmark::State& state, const char* name, double count) {
  state.counters[name] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double cellCount(const Graph& g) { return 2.0 * g.edgeCount(); }

void addPath(Graph& g) {
  for (int vid = 0; vid + 1 < g.vertexCount(); ++vid) g.addEdge(vid, vid + 1);
}

// Adds random edges until the graph has `edges` distinct ones; refused pairs
// are part of what a user may type, and cost a message each.
void addRandomEdges(Graph& g, int edges) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> anyVertex(0, g.vertexCount() - 1);
  while (g.edgeCount() < edges) g.addEdge(anyVertex(random), anyVertex(random));
}

void addAllEdges(Graph& g) {
  for (int va = 0; va < g.vertexCount(); ++va) {
    for (int vb = va + 1; vb < g.vertexCount(); ++vb) g.addEdge(va, vb);
  }
}

// Builds a star of L leaves, all entered at the hub: the k-th edge walks the
// hub's k-1 cells once, to learn that the edge is new and reach the tail, so
// an insert grows linearly with the list while the time per cell walked stays
// flat.
void BM_AddEdgeGrowingList(benchmark::State& state) {
  const DiscardedOutput discarded;
  const int leaves = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Graph g(leaves + 1);
    for (int leaf = 1; leaf <= leaves; ++leaf) g.addEdge(0, leaf);
    benchmark::DoNotOptimize(g.edgeCount());
  }
  timePer(state, "per_insert", leaves);
  timePer(state, "per_cell_walked", 0.5 * leaves * (leaves - 1));
}
BENCHMARK(BM_AddEdgeGrowingList)
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Unit(benchmark::kMicrosecond);

// Echoes a random graph of the given number of cells over a quarter as many
// vertices, an average list of four.
void BM_PrintAdj(benchmark::State& state) {
  const DiscardedOutput discarded;
  const int cells = static_cast<int>(state.range(0));
  Graph g(cells / 4);
  addRandomEdges(g, cells / 2);
  for (auto _ : state) g.printAdj();
  timePer(state, "per_cell", cellCount(g));
  timePer(state, "per_line", g.vertexCount());
}
BENCHMARK(BM_PrintAdj)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

// The whole analysis of a graph: the search with its trace and the report.
void analyse(benchmark::State& state, const Graph& g) {
  for (auto _ : state) {
    const CycleFinder finder(&g);
    benchmark::DoNotOptimize(finder.hasCycles());
  }
  timePer(state, "per_cell", cellCount(g));
  timePer(state, "per_vertex", g.vertexCount());
}

void BM_AnalysePath(benchmark::State& state) {
  const DiscardedOutput discarded;
  Graph g(static_cast<int>(state.range(0)));
  addPath(g);
  analyse(state, g);
}
BENCHMARK(BM_AnalysePath)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// As many edges as vertices: a sparse graph with a large component and cycles.
void BM_AnalyseRandomSparse(benchmark::State& state) {
  const DiscardedOutput discarded;
  Graph g(static_cast<int>(state.range(0)));
  addRandomEdges(g, g.vertexCount());
  analyse(state, g);
}
BENCHMARK(BM_AnalyseRandomSparse)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

void BM_AnalyseComplete(benchmark::State& state) {
  const DiscardedOutput discarded;
  Graph g(static_cast<int>(state.range(0)));
  addAllEdges(g);
  analyse(state, g);
}
BENCHMARK(BM_AnalyseComplete)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
