/*
 * Adds rows for two luma measures of the lookahead. Each closure stores the returned record in a
 * watched output, which is how the two forms are compared.
 */
#include "control/lookahead/luma_measures.h"
#include "kernels/kernel_table.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

KernelCall PrepareTexture(KernelTrial& trial) {
  const int stride = kMbSize * trial.Between(1, 4);
  // Either the full range or only 250 to 255, a bright and nearly flat block.
  const uint8_t* luma = trial.Buffer<uint8_t>(kMbSize * stride, trial.Between(0, 1) * 250, 255);
  return [=, &texture = trial.Output<MbTexture>()] {
    texture = (UseSse2() ? MeasureMbTextureSSE2 : MeasureMbTexture)(luma, stride);
  };
}

// Some runs are long and bright enough to overflow sums of 32 bits.
KernelCall PrepareCorrelation(KernelTrial& trial) {
  // With samples of at least 254 each product is at least 64,516, so 66,573 of them pass 32 bits.
  const int size = trial.Between(1, 100'000), darkest = trial.Between(0, 1) * 254;
  const uint8_t* a = trial.Buffer<uint8_t>(size, darkest, 255);
  const uint8_t* b = trial.Buffer<uint8_t>(size, darkest, 255);
  return [=, &sums = trial.Output<CorrelationSums>()] {
    sums = (UseSse2() ? SumForCorrelationSSE2 : SumForCorrelation)(a, b, size);
  };
}

const KernelRows kRows({{"MeasureMbTexture", PrepareTexture},
                        {"SumForCorrelation", PrepareCorrelation, 20}});

}  // namespace
}  // namespace jvt::test
