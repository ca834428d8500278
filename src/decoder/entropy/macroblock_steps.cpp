/*
 * Loads I_PCM samples, which stand in the stream as plain bytes, and sets the counts and modes
 * that later macroblocks read from their neighbour.
 */
#include "decoder/entropy/macroblock_steps.h"

#include <algorithm>

namespace jvt {
namespace {

void SetPcmCoeffCounts(MbNeighbourInfo& info) {
  info.totalCoeff.fill(kBlockCoeffs);
  for (auto& plane : info.totalCoeffChroma) plane.fill(kBlockCoeffs);
}

}  // namespace

void ReadPcmSamples(BitReader& reader, MbContext& context) {
  reader.AlignToByte();
  const std::span<const uint8_t> samples = reader.ReadBytes(kMbLumaSamples + kMbChromaSamples);
  if (samples.empty()) return;

  const uint8_t* next = samples.data();
  // `next` is captured by reference, so each call goes on where the last one stopped: 256 luma
  // samples, then 64 for each chroma plane.
  const auto fill = [&next](auto& blocks) {
    for (int16_t* block : blocks) {
      std::copy_n(next, kBlockCoeffs, block);
      next += kBlockCoeffs;
    }
  };
  fill(context.coeffLevels->luma);
  for (auto& plane : context.coeffLevels->chromaAc) fill(plane);

  SetPcmCoeffCounts(*context.nbCur);
  context.nbCur->intraPredModes.fill(kIntraModeNot4x4);
}

}  // namespace jvt
