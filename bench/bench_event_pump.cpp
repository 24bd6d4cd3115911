// The cost of a pump with nothing pending: the search pumps after every line.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "platform/qt_event_pump.h"

namespace {

int argc = 1;
char name[] = "bench_event_pump";
char* argv[] = {name, nullptr};

void BM_IdlePump(benchmark::State& state) {
  static QCoreApplication application(argc, argv);
  parlivo::QtEventPump pump;
  for (auto _ : state) pump.Pump();
  state.counters["real_pumps"] = static_cast<double>(pump.RealPumps());
}
BENCHMARK(BM_IdlePump);

void BM_ProcessEvents(benchmark::State& state) {
  static QCoreApplication application(argc, argv);
  for (auto _ : state) QCoreApplication::processEvents();
}
BENCHMARK(BM_ProcessEvents);

}  // namespace

BENCHMARK_MAIN();
