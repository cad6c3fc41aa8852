// The maker's modules: their drivers in the pass against the loopback UDP fake module.

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
