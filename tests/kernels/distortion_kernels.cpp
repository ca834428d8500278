#include <vector>

#include "encoder/decision/distortion.h"
#include "kernels/kernel_table.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

// A timing measures a batch of calls on different blocks, as a trial of modes makes them, so that
// the cost of the call through the table does not hide the kernel's; a check makes one call.
int BatchSize(const KernelTrial& trial) { return trial.IsTimed() ? 8 : 1; }

KernelCall PrepareBlock(KernelTrial& trial) {
  struct Blocks {
    const uint8_t *a, *b;
    int rows;
  };
  std::vector<Blocks> batch(BatchSize(trial));
  for (Blocks& blocks : batch) {
    blocks.rows = 8 * trial.Between(1, 2);
    blocks.a = trial.Samples(16 * blocks.rows);
    blocks.b = trial.Samples(16 * blocks.rows);
  }
  return [=, &sum = trial.Output<uint32_t>()] {
    sum = 0;
    for (const Blocks& blocks : batch) {
      sum += (UseSse2() ? SsdBlock16SSE2 : SsdBlock16)(blocks.a, blocks.b, blocks.rows);
    }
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
  struct Block {
    const uint8_t *source, *prediction;
    const int16_t* residual;
  };
  std::vector<Block> batch(BatchSize(trial));
  for (Block& block : batch) {
    block.source = trial.Samples(16);
    block.prediction = trial.Samples(16);
    block.residual = trial.Buffer<int16_t>(16, -512, 511);
  }
  return [=, &sum = trial.Output<uint32_t>()] {
    sum = 0;
    for (const Block& block : batch) {
      sum += (UseSse2() ? SsdRecon4x4SSE2 : SsdRecon4x4)(block.source, block.prediction,
                                                         block.residual);
    }
  };
}

const KernelRows kRows({{"SsdBlock16", PrepareBlock},
                        {"SsdResidual", PrepareResidual},
                        {"SsdRecon4x4", PrepareRecon}});

}  // namespace
}  // namespace jvt::test
