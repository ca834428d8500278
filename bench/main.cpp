// jvt_bench: times the kernels and whole runs of the codec. It takes Google Benchmark's options.
#include <benchmark/benchmark.h>

#include "benchmarks.h"
#include "platform/diagnostics.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  jvt::bench::RegisterKernelBenchmarks();
  jvt::bench::RegisterCodecBenchmarks();

  const jvt::MutedDiagnostics muted;
  const size_t run = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return run > 0 ? 0 : 1;
}
