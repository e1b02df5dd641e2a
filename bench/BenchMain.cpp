// The benchmark program: Google Benchmark's own options, and an exit code that tells of a broken benchmark
// (one whose check failed), which a missed goal is not.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::AnyFailure() ? 1 : 0;
}
