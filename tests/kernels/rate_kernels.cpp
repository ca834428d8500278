/*
 * Prepares trials of ComputeMbActivity on random luma whose rows are one to three macroblock
 * widths apart.
 */
#include "encoder/block_statistics.h"
#include "kernels/kernel_table.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

KernelCall PrepareMbActivity(KernelTrial& trial) {
  const int stride = kMbSize * trial.Between(1, 3);
  // Varies brightness and contrast: a shift of 1 and a draw of 2 give samples from 127 * 2 / 4 =
  // 63 to 127.
  const int highest = 255 >> trial.Between(0, 7), lowest = highest * trial.Between(0, 3) / 4;
  const uint8_t* luma = trial.Buffer<uint8_t>(kMbSize * stride, lowest, highest);
  return [=, &activity = trial.Output<int>()] {
    activity = (UseSse2() ? ComputeMbActivitySSE2 : ComputeMbActivity)(luma, stride);
  };
}

const KernelRows kRows({{"ComputeMbActivity", PrepareMbActivity}});

}  // namespace
}  // namespace jvt::test
