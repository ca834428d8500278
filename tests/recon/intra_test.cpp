// The plain forms against the formulas of H.264 8.3; the kernel check holds the SSE2 forms to them.
#include <gmock/gmock.h>

#include <functional>
#include <random>
#include <vector>

#include "platform/processor.h"
#include "recon/intra/intra_16x16.h"
#include "recon/intra/intra_4x4.h"
#include "recon/intra/intra_chroma.h"

namespace jvt {
namespace {

// The sample at (x, y) from the corner of what is being predicted.
using Samples = std::function<int(int, int)>;

// Averages the sides that are present, rounding to nearest, and gives 128 when there are none.
// With size 4 and both sides, count is 8 and the result is (sum + 4) / 8.
int ReferenceDc(const Samples& p, int x0, int y0, int size, bool top, bool left) {
  int sum = 0;
  for (int i = 0; i < size; ++i) sum += (top ? p(x0 + i, -1) : 0) + (left ? p(-1, y0 + i) : 0);
  const int count = size * (top + left);
  return count > 0 ? (sum + count / 2) / count : 128;
}

// A mode whose neighbours are missing falls through to DC at the end, as mode 2 does, so the
// result is defined for any combination of mode and availability.
int Reference4x4(const Samples& p, IntraAvailability has, int mode, int x, int y) {
  // Without the top right block, positions 4 to 7 repeat the sample at 3. Index -1 is the corner
  // sample for both t and l.
  const auto t = [&](int i) { return p(i > 3 && !has.topRight ? 3 : i, -1); };
  const auto l = [&](int i) { return p(-1, i); };
  const auto two = [](auto s, int i) { return (s(i) + s(i + 1) + 1) >> 1; };
  const auto three = [](auto s, int i) { return (s(i) + 2 * s(i + 1) + s(i + 2) + 2) >> 2; };
  const auto corner = [&] { return (l(0) + 2 * l(-1) + t(0) + 2) >> 2; };
  // Vertical-right, and with the roles exchanged horizontal-down.
  const auto slant = [&](auto along, auto across, int u, int v) {
    // Even z averages two samples, odd z filters three, and negative z has passed the corner onto
    // the other side. For u = 1, v = 1, z is 1 and three starts at index -1, so it weighs the
    // corner, t(0) and t(1) in the vertical-right case.
    const int z = 2 * u - v;
    if (z < 0) return z == -1 ? corner() : three(across, v - 3);
    return z % 2 ? three(along, u - v / 2 - 2) : two(along, u - v / 2 - 1);
  };
  const bool all = has.top && has.left && has.topLeft;
  if (mode == 0 && has.top) return t(x);
  if (mode == 1 && has.left) return l(y);
  // At the last sample, x + y = 6, three would read t(8), which is past the eight samples above,
  // so t(7) takes its weight as well.
  if (mode == 3 && has.top) return x + y == 6 ? (t(6) + 3 * t(7) + 2) >> 2 : three(t, x + y);
  if (mode == 4 && all)
    return x == y ? corner() : x > y ? three(t, x - y - 2) : three(l, y - x - 2);
  if (mode == 5 && all) return slant(t, l, x, y);
  if (mode == 6 && all) return slant(l, t, y, x);
  if (mode == 7 && has.top) return y % 2 ? three(t, x + y / 2) : two(t, x + y / 2);
  if (mode == 8 && has.left) {
    // The direction runs down the left side, which ends at l(3): z = 4 still averages l(2) and
    // l(3), z = 5 gives l(3) triple weight, and larger z is l(3) alone.
    const int z = x + 2 * y;
    if (z >= 5) return z == 5 ? (l(2) + 3 * l(3) + 2) >> 2 : l(3);
    return z % 2 ? three(l, y + x / 2) : two(l, y + x / 2);
  }
  return ReferenceDc(p, 0, 0, 4, has.top, has.left);
}

// `size` is 16 for luma and 8 for a chroma component.
int ReferenceMb(const Samples& p, int size, IntraAvailability has, int mode, int x, int y) {
  const bool luma = size == 16;
  // Vertical is mode 0 for luma but mode 2 for chroma; modes 1 and 3 mean the same for both.
  if (mode == (luma ? 0 : 2) && has.top) return p(x, -1);
  if (mode == 1 && has.left) return p(-1, y);
  if (mode == 3 && has.top && has.left && has.topLeft) {
    const int half = size / 2;
    int h = 0, v = 0;
    for (int i = 0; i < half; ++i) {
      // In the last round half - 2 - i is -1, the corner sample, which is why the plane needs
      // topLeft as well as both sides.
      h += (i + 1) * (p(half + i, -1) - p(half - 2 - i, -1));
      v += (i + 1) * (p(-1, half + i) - p(-1, half - 2 - i));
    }
    const int a = 16 * (p(-1, size - 1) + p(size - 1, -1));
    // Both scales give 32 for a slope of one per sample: the luma sum is 408 and the chroma sum
    // 60, and 5 * 408 + 32 = 34 * 60 + 32 = 2072, shifted by 6. The final shift by 5 turns 32 back
    // into one.
    const int b = ((luma ? 5 : 34) * h + 32) >> 6, c = ((luma ? 5 : 34) * v + 32) >> 6;
    return ClipSample((a + b * (x - half + 1) + c * (y - half + 1) + 16) >> 5);
  }
  if (luma) return ReferenceDc(p, 0, 0, 16, has.top, has.left);
  // The top right chroma block prefers the samples above it and the bottom left one those to its
  // left. If the preferred side is missing, the last line uses whichever side is there; the two
  // diagonal blocks average both.
  if (x >= 4 && y < 4 && has.top) return ReferenceDc(p, 4, 0, 4, true, false);
  if (x < 4 && y >= 4 && has.left) return ReferenceDc(p, 0, 4, 4, false, true);
  return ReferenceDc(p, x & 4, y & 4, 4, has.top, has.left);
}

// Bits 1, 2, 4 and 8 stand for left, top, top left and top right, so 3 means both sides without
// the corner.
IntraAvailability AvailabilityOf(int bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

// Macroblock (1, 1) of a picture of noise, with a residual of noise.
class Intra : public testing::Test {
 protected:
  static constexpr int kStride = 48;

  Intra() {
    AllocPictureBuffer(kStride, 32, frame_.picture);
    SetMbContextFrame(frame_, context_);
    // The picture is 48 / 16 = 3 macroblocks wide, so address 4 is column 1 of row 1, with samples
    // above it and on both sides.
    SetMbAddress(4, context_);
    context_.predInfo = &pred_;
    context_.nbCur = &current_;
    Scramble();
  }

  int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

  // Every other picture has only black and white, for steep planes.
  void Scramble() {
    const bool extreme = Between(0, 1);
    // 32 luma rows and 16 chroma rows are filled in one run, which relies on chroma following luma
    // directly.
    std::generate_n(frame_.picture.lumaPlane, kStride * 48,
                    [&] { return extreme ? 255 * Between(0, 1) : Between(0, 255); });
    for (int16_t& value : residual_) value = Between(-40, 40);
  }

  // The returned function keeps the pointer, not a copy, so it reads the picture as it is at the
  // time of the call. Step 2 stays within one component of interleaved chroma, and negative
  // coordinates reach the neighbours.
  static Samples Around(const uint8_t* corner, int step = 1) {
    return [=](int x, int y) { return corner[y * kStride + x * step]; };
  }

  // Both directions of a whole-macroblock predictor, in every mode with every set of neighbours.
  template <typename Predict, typename Recon>
  void CheckMbPredictor(uint8_t* mb, int size, Predict predict, Recon recon) {
    const int planes = kMbSize / size;
    // Four modes times eight sets of neighbours make 32 combinations, and each is tried on four
    // pictures.
    for (int trial = 0; trial < 4 * 8 * 4; ++trial) {
      const int mode = trial % 4;
      const IntraAvailability has = AvailabilityOf(trial / 4 % 8);
      Scramble();
      alignas(16) uint8_t prediction[kMbLumaSamples];
      alignas(16) int16_t difference[kMbLumaSamples];
      predict(mb, kStride, prediction, difference, has, mode);
      for (int n = 0; n < size * kMbSize; ++n) {
        const int x = n % kMbSize, y = n / kMbSize;
        const Samples p = Around(mb + x % planes, planes);
        ASSERT_EQ(prediction[n], ReferenceMb(p, size, has, mode, x / planes, y)) << trial;
        ASSERT_EQ(difference[n], mb[y * kStride + x] - prediction[n]) << trial;
      }
      // A combination returns every 32 trials, and 32 is not a multiple of 3, so among its four
      // trials it is reconstructed both with and without a residual.
      const bool coded = trial % 3 != 0;
      // This overwrites the macroblock but none of its neighbours, so the prediction taken
      // beforehand is still the expected one.
      recon(mb, kStride, coded ? residual_ : nullptr, has, mode);
      for (int n = 0; n < size * kMbSize; ++n) {
        ASSERT_EQ(mb[n / kMbSize * kStride + n % kMbSize],
                  ClipSample(prediction[n] + (coded ? residual_[n] : 0)))
            << trial;
      }
    }
  }

  // Each of A, B, C and D is absent, inter, Intra_16x16 or Intra_4x4.
  void ScrambleNeighbours() {
    const MbNeighbourInfo** pointers[] = {&context_.nbA, &context_.nbB, &context_.nbC,
                                          &context_.nbD};
    for (int i = 0; i < 4; ++i) {
      // Kinds 3 and 4 both draw Intra_4x4 modes, which makes that case twice as likely as each of
      // the others.
      const int kind = Between(0, 4);
      for (uint8_t& mode : neighbours_[i].intraPredModes) {
        mode = kind == 1 ? kIntraModeInter : kind == 2 ? kIntraModeNot4x4 : Between(0, 8);
      }
      *pointers[i] = kind == 0 ? nullptr : &neighbours_[i];
    }
    context_.constrained_intra_pred_flag = Between(0, 1);
  }

  // The mode that the block at a position offers to `block`; -1 if `block` may not use it.
  int ModeAt(int column, int row, int block) const {
    // The mask wraps into the neighbouring macroblock: column -1 becomes 3, its last column, and
    // column 4 becomes 0.
    const int other = BlockAt(column & 3, row & 3);
    if (row >= 0 && column >= 0) {
      // Within the macroblock only blocks earlier in coding order are usable; column 4 at row 0 or
      // below lies in the macroblock to the right, which is not yet decoded.
      return column < 4 && other < block ? current_.intraPredModes[other] : -1;
    }
    const MbNeighbourInfo* above[] = {context_.nbD, context_.nbB, context_.nbC};
    // (column + 4) / 4 maps column -1 to D, 0 to 3 to B, and 4 to C.
    const MbNeighbourInfo* mb = row < 0 ? above[(column + 4) / 4] : context_.nbA;
    if (!mb) return -1;
    const int mode = mb->intraPredModes[other];
    if (mode == kIntraModeInter && context_.constrained_intra_pred_flag) return -1;
    // Values above 8 are not 4x4 modes and count as DC, mode 2, when the mode is predicted.
    return mode > 8 ? 2 : mode;
  }

  void CheckReconstructed4x4Block(int block) {
    const int column = BlockColumn(block), row = BlockRow(block);
    const int left = ModeAt(column - 1, row, block), top = ModeAt(column, row - 1, block);
    const int predicted = left < 0 || top < 0 ? 2 : std::min(left, top);
    const int rem = pred_.rem_intra4x4_pred_mode[block];
    // rem skips the predicted mode, which the flag already covers: with predicted = 2, rem 1 means
    // mode 1 and rem 2 means mode 3. So eight values reach the eight other modes.
    const int mode = pred_.prev_intra4x4_pred_mode_flag[block] ? predicted
                     : rem < predicted                         ? rem
                                                               : rem + 1;
    ASSERT_EQ(current_.intraPredModes[block], mode);

    const IntraAvailability has = {left >= 0, top >= 0, ModeAt(column - 1, row - 1, block) >= 0,
                                   ModeAt(column + 1, row - 1, block) >= 0};
    // Checking after the whole macroblock is done still works, because later blocks do not
    // overwrite the samples that this block was predicted from.
    const Samples p = Around(context_.MbLuma() + BlockOffset(block, kStride));
    for (int n = 0; n < 16; ++n) {
      const int x = n % 4, y = n / 4, residual = residual_[BlockOffset(block) + y * kMbSize + x];
      ASSERT_EQ(p(x, y), ClipSample(Reference4x4(p, has, mode, x, y) + residual)) << mode;
    }
  }

  std::mt19937 random_{1};
  Frame frame_;
  MbContext context_;
  MbPredInfo pred_;
  MbNeighbourInfo current_{}, neighbours_[4]{};
  alignas(16) int16_t residual_[kMbLumaSamples];
};

TEST_F(Intra, Macroblock4x4DerivesModesAndNeighboursAndReconstructs) {
  // An ASSERT in a helper returns from that helper only, so HasFailure is what ends the loop.
  for (int trial = 0; trial < 200 && !HasFailure(); ++trial) {
    Scramble();
    ScrambleNeighbours();
    for (uint8_t& flag : pred_.prev_intra4x4_pred_mode_flag) flag = Between(0, 3) == 0;
    for (uint8_t& rem : pred_.rem_intra4x4_pred_mode) rem = Between(0, 7);
    const ScopedKernelForm form(trial % 2 ? KernelForm::kSse2 : KernelForm::kPlain);
    ReconIntra4x4Mb(context_, residual_);
    for (int block = 0; block < kLumaBlocks; ++block) CheckReconstructed4x4Block(block);
  }
}

TEST_F(Intra, Block4x4TrialsPredictWhatIsReconstructed) {
  uint8_t* block = context_.MbLuma() + 4;
  const Samples p = Around(block);
  for (int trial = 0; trial < 16 * kIntra4x4ModeCount; ++trial) {
    const IntraAvailability has = AvailabilityOf(trial % 16);
    const int mode = trial / 16;
    if (!Intra4x4ModeAllowed(mode, has)) continue;
    Scramble();
    Intra4x4EdgeSamples samples;
    alignas(16) uint8_t prediction[16], sum[16];
    alignas(16) int16_t difference[16];
    GatherIntra4x4Neighbours(block, kStride, has, samples);
    PredictIntra4x4Block(samples, prediction, difference, mode);
    for (int n = 0; n < 16; ++n) {
      ASSERT_EQ(prediction[n], Reference4x4(p, has, mode, n % 4, n / 4)) << trial;
      ASSERT_EQ(difference[n], p(n % 4, n / 4) - prediction[n]) << trial;
    }
    // The macroblock's residual rows are kMbSize apart, while ReconIntra4x4BlockFwd is given them
    // packed four to a row.
    for (int n = 0; n < 16; ++n) difference[n] = residual_[n / 4 * kMbSize + n % 4];
    ReconIntra4x4BlockFwd(sum, 4, prediction, difference);
    // The picture is overwritten only here, after the neighbours were gathered and the prediction
    // checked against them. Both routes to the reconstructed block must agree.
    ReconIntra4x4Block(block, kStride, residual_, has, mode);
    for (int n = 0; n < 16; ++n) ASSERT_EQ(p(n % 4, n / 4), sum[n]) << trial;
  }
}

TEST_F(Intra, Luma16x16FollowsTheStandardOrFallsBackToDc) {
  CheckMbPredictor(context_.MbLuma(), 16, PredictIntra16x16, ReconIntra16x16);
}

TEST_F(Intra, ChromaFollowsTheStandardOrFallsBackToDc) {
  CheckMbPredictor(context_.MbChroma(), 8, PredictIntraChroma, ReconIntraChroma);
}

// The buffer is the macroblock and nothing more, so the address sanitizer sees any stray read.
TEST_F(Intra, NothingIsReadRoundALoneMacroblock) {
  for (const KernelForm form : {KernelForm::kPlain, KernelForm::kSse2}) {
    const ScopedKernelForm imposed(form);
    for (int mode = 0; mode < kIntra4x4ModeCount; ++mode) {
      std::vector<uint8_t> luma(kMbLumaSamples), chroma(kMbChromaSamples), block(16);
      // ReconIntra4x4Block steps through the residual by kMbSize, so even one 4x4 block needs four
      // full rows of zeros.
      alignas(16) const int16_t zeros[4 * kMbSize] = {};
      ReconIntra16x16(luma.data(), kMbSize, nullptr, {}, mode);
      ReconIntraChroma(chroma.data(), kMbSize, nullptr, {}, mode);
      ReconIntra4x4Block(block.data(), 4, zeros, {}, mode);
      for (const auto& samples : {luma, chroma, block}) EXPECT_THAT(samples, testing::Each(128));
    }
  }
}

TEST_F(Intra, ChromaChoiceIsTheCheapestAvailableModeAndTheFirstOfEquals) {
  // The picture is a ramp with `across` per column and `down` per row. A flat one makes the modes
  // tie, so DC wins as the first. The fifth case slopes both ways but lacks the corner, which
  // rules out the plane and leaves horizontal as the closest.
  const struct {
    int across, down, neighbours, mode;
  } cases[] = {{0, 0, 7, kIntraChromaDc},         {0, 9, 7, kIntraChromaHorizontal},
               {9, 0, 7, kIntraChromaVertical},   {4, 8, 7, kIntraChromaPlane},
               {1, 8, 3, kIntraChromaHorizontal}, {9, 0, 0, kIntraChromaDc}};
  uint8_t* mb = context_.MbChroma();
  for (const auto& c : cases) {
    for (int y = -1; y < kMbChromaRows; ++y) {
      for (int x = -2; x < kMbSize; ++x)
        mb[y * kStride + x] = 40 + c.across * (x >> 1) + c.down * y;
    }
    const IntraAvailability has = AvailabilityOf(c.neighbours);
    IntraChromaChoice choice;
    EXPECT_EQ(ChooseIntraChromaMode(mb, kStride, has, choice), c.mode) << &c - cases;

    ChromaCodingRecord expected;
    PredictIntraChroma(mb, kStride, expected.prediction, expected.residual, has, c.mode);
    EXPECT_THAT(choice.Chosen().prediction, testing::ElementsAreArray(expected.prediction));
    EXPECT_THAT(choice.Chosen().residual, testing::ElementsAreArray(expected.residual));
  }
}

}  // namespace
}  // namespace jvt
