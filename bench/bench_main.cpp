// One main for all benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
