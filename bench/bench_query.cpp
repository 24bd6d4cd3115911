// What one evaluation of the program's queries costs: the file scanner asks
// once for every line it tests, up to 500 lines of every file. The predicate is
// as cheap as possible, so the figure is the engine's own reading of the
// compiled text.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "analysis/query_engine.h"

// Every heap allocation of the program counted, so that the benchmark shows
// that an evaluation makes none.
namespace {
std::atomic<long> allocations{0};
}  // namespace
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace parlivo {
namespace {

void FindsNothing(void*, const Text255&, bool& found) { found = false; }
void FindsEverything(void*, const Text255&, bool& found) { found = true; }

const char* const kQueries[] = {"cat", "cat or dog", "cat or dog or mice"};

// Argument 0: the query shape (one, two or three terms); argument 1: whether
// the first term is found (1) or none is, so that every term is asked (0).
void BM_EvaluateQuery(benchmark::State& run) {
  ChatState state;
  StartQueryEngine(state);
  SetUpQuery(state, kQueries[run.range(0)]);
  const TermPredicate predicate{nullptr, run.range(1) ? &FindsEverything : &FindsNothing};
  const long before = allocations.load();
  for (auto _ : run) benchmark::DoNotOptimize(EvaluateQuery(state, predicate));
  run.counters["allocs"] = static_cast<double>(allocations.load() - before);
  run.SetLabel(std::string(state.CompiledQuery.view()) + (run.range(1) ? " first found" : " none found"));
}
BENCHMARK(BM_EvaluateQuery)->ArgsProduct({{0, 1, 2}, {0, 1}});

// Setting a query up happens once per message, for comparison.
void BM_SetUpQuery(benchmark::State& run) {
  ChatState state;
  StartQueryEngine(state);
  const Text255 query(kQueries[run.range(0)]);
  for (auto _ : run) {
    SetUpQuery(state, query);
    benchmark::DoNotOptimize(state.QueryStatus);
  }
}
BENCHMARK(BM_SetUpQuery)->DenseRange(0, 2);

}  // namespace
}  // namespace parlivo

BENCHMARK_MAIN();
