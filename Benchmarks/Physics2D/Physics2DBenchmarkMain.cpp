/*
 * Runs the benchmarks that linked sources register during static initialisation, before main.
 */
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
