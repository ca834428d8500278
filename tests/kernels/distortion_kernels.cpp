#include "encoder/decision/distortion.h"
#include "kernels/kernel_table.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

KernelCall PrepareBlock(KernelTrial& trial) {
  const int rows = 8 * trial.Between(1, 2);
  const uint8_t* a = trial.Samples(16 * rows);
  const uint8_t* b = trial.Samples(16 * rows);
  return [=, &sum = trial.Output<uint32_t>()] {
    sum = (UseSse2() ? SsdBlock16SSE2 : SsdBlock16)(a, b, rows);
  };
}

KernelCall PrepareResidual(KernelTrial& trial) {
  const int count = trial.Between(0, 1) ? 256 : 16;
  const int16_t* a = trial.Buffer<int16_t>(count, -255, 255);
  const int16_t* b = trial.Buffer<int16_t>(count, -1500, 1500);
  return [=, &sum = trial.Output<uint32_t>()] {
    sum = (UseSse2() ? SsdResidualSSE2 : SsdResidual)(a, b, count);
  };
}

KernelCall PrepareRecon(KernelTrial& trial) {
  const uint8_t* source = trial.Samples(16);
  const uint8_t* prediction = trial.Samples(16);
  const int16_t* residual = trial.Buffer<int16_t>(16, -512, 511);
  return [=, &sum = trial.Output<uint32_t>()] {
    sum = (UseSse2() ? SsdRecon4x4SSE2 : SsdRecon4x4)(source, prediction, residual);
  };
}

const KernelRows kRows({{"SsdBlock16", PrepareBlock},
                        {"SsdResidual", PrepareResidual},
                        {"SsdRecon4x4", PrepareRecon}});

}  // namespace
}  // namespace jvt::test
