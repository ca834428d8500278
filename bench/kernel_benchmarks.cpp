#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "kernels/kernel_table.h"
#include "platform/processor.h"

namespace jvt::bench {
namespace {

// A trial draws its block size and mode at random, so the time given is the mean over a few. Both
// forms get the same ones.
constexpr int kTrials = 16;

void TimeKernel(benchmark::State& state, const test::Kernel& kernel, KernelForm form) {
  std::deque<test::KernelTrial> trials;
  std::vector<test::KernelCall> calls;
  for (int seed = 0; seed < kTrials; ++seed) {
    calls.push_back(kernel.prepare(trials.emplace_back(seed, test::KernelTrial::Aim::kTiming)));
  }
  const ScopedKernelForm imposed(form);
  while (state.KeepRunningBatch(kTrials)) {
    for (const test::KernelCall& call : calls) call();
  }
}

}  // namespace

void RegisterKernelBenchmarks() {
  for (const test::Kernel& kernel : test::KernelTable()) {
    const std::string name = "Kernel/" + kernel.name;
    benchmark::RegisterBenchmark((name + "/plain").c_str(), TimeKernel, kernel, KernelForm::kPlain);
    benchmark::RegisterBenchmark((name + "/sse2").c_str(), TimeKernel, kernel, KernelForm::kSse2);
  }
}

}  // namespace jvt::bench
