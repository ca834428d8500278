// The two families of benchmarks. Pick among them with --benchmark_filter.
#pragma once

namespace jvt::bench {

// Kernel/NAME/plain and Kernel/NAME/sse2 for each row of the kernel table.
void RegisterKernelBenchmarks();

// Encode/PRESET and Decode/STREAM through the library fronts, on one thread and on all processors.
void RegisterCodecBenchmarks();

}  // namespace jvt::bench
