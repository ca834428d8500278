/*
 * Compares motion-compensated prediction with a slow model that follows the H.264 formulas one
 * sample at a time. The fixture draws a macroblock address, motion and weights; the code under
 * test writes its result into the current picture or a buffer, and ModelMacroblock computes the
 * same samples through ModelLuma, ModelChroma and Weighted. Tests that use the context call
 * MakePictures first, since it connects the frames, motion and weights to it. The suite runs once
 * for each kernel form.
 */
#include "mc/inter_prediction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "mc/prediction_model.h"
#include "mc/residual.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

constexpr int kRefs = 3;
constexpr int kMbBytes = kMbLumaSamples + kMbChromaSamples;

// Luma, then chroma, in rows of 16.
struct alignas(16) MbSamples : std::array<uint8_t, kMbBytes> {
  MbPlanes Planes() { return {data(), kMbSize, data() + kMbLumaSamples, kMbSize}; }
};

class InterPrediction : public testing::TestWithParam<KernelForm> {
 protected:
  int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

  void MakePictures(int width, int height) {
    // The context keeps raw pointers to these frames. They stay valid while the vector grows,
    // because it moves the owning pointers and not the frames, and frames of earlier sizes are
    // kept until the test ends.
    frames_.push_back(NoiseFrame(width, height, random_));
    SetMbContextFrame(*frames_.back(), ctx_);
    for (int i = 0; i < 2 * kRefs; ++i) {
      frames_.push_back(NoiseFrame(width, height, random_));
      ctx_.refList[i % 2][i / 2] = frames_.back().get();
    }
    // The context points at the fixture's own members, so later draws take effect without another
    // call.
    ctx_.motion = motion_.data();
    ctx_.weights = &weights_;
  }

  // Mostly in and round the picture; now and then whole samples, or as far out as a vector goes.
  MotionVector DrawVector() {
    // Usually 8 to 256 quarter samples, which is 2 to 64 whole ones; one time in eight the full
    // 16-bit range.
    const int reach = Between(0, 7) == 0 ? 32767 : 4 << Between(1, 6);
    // Clearing three bits leaves multiples of 8 quarter samples, that is 2 luma samples or 1
    // chroma sample, so neither plane needs interpolation. -5 becomes -8.
    const int mask = Between(0, 7) == 0 ? ~7 : ~0;
    return MakeMv(Between(-reach - 1, reach) & mask, Between(-reach - 1, reach) & mask);
  }

  void DrawMacroblock() {
    SetMbAddress(Between(0, ctx_.PicWidthInMbs * ctx_.Picture().HeightInMbs() - 1), ctx_);
    for (MotionRecord& record : motion_) {
      record = {.predMode =
                    std::array{PredMode::kList0, PredMode::kList1, PredMode::kBi}[Between(0, 2)]};
      for (const int list : {0, 1}) {
        if (!UsesList(record.predMode, list)) continue;
        record.mv[list] = DrawVector();
        record.refIdx[list] = Between(0, kRefs - 1);
      }
    }
    // The loop replaces whole records, so the shape, which is carried by the first one, has to be
    // set after it.
    motion_[0].partitionShape = PartitionShape(Between(0, 1) ? Between(0, 255) : Between(256, 258));
  }

  // Half the entries are the defaults, which the driver treats apart.
  void DrawWeights() {
    // Modes 0 to 2 try the three bi-prediction weightings with weightedPred off; mode 3 turns
    // weightedPred on with weighting 0.
    const int mode = Between(0, 3);
    weights_.weightedPred = mode == 3;
    weights_.weightedBipred = BiPredWeighting(mode % 3);
    weights_.luma_log2_weight_denom = Between(0, 7);
    weights_.chroma_log2_weight_denom = Between(0, 7);
    for (int c = 0; c < 3; ++c) {
      const auto draw = [&](int usual) { return Between(0, 1) ? usual : Between(-128, 127); };
      for (int i = 0; i < 2 * kRefs; ++i) {
        const int list = i % 2, ref = i / 2;
        // LogWd reads the denominators, so they are drawn before this loop. The usual weight
        // stands for a factor of one; with a denominator of 7 it is 128, just beyond the random
        // range.
        weights_.weight[list][ref][c] = draw(1 << LogWd(c));
        weights_.offset[list][ref][c] = draw(0);
        for (int r1 = 0; r1 < kRefs; ++r1)
          weights_.biWeight[list][ref][r1][c] = draw(1 << LogWd(c));
      }
    }
  }

  int LogWd(int component) const {
    return component == 0 ? weights_.luma_log2_weight_denom : weights_.chroma_log2_weight_denom;
  }

  // H.264 8.4.2.3, for the predictions `p` of the two lists and component `c`.
  int Weighted(const MotionRecord& record, std::array<int, 2> p, int c) const {
    const int log_wd = LogWd(c);
    if (record.predMode == PredMode::kBi) {
      if (weights_.weightedBipred == BiPredWeighting::kNone) return (p[0] + p[1] + 1) >> 1;
      const int r0 = record.refIdx[0], r1 = record.refIdx[1];
      // For both lists, biWeight is indexed by the list 0 reference and then the list 1 reference.
      const int sum =
          p[0] * weights_.biWeight[0][r0][r1][c] + p[1] * weights_.biWeight[1][r0][r1][c];
      // With log_wd 5, both weights 32 and no offsets, predictions 10 and 13 give (736 + 32) >> 6
      // = 12, the same as the rounded average. The two offsets are averaged, also rounding up.
      return Clip1(((sum + (1 << log_wd)) >> (log_wd + 1)) +
                   ((weights_.offset[0][r0][c] + weights_.offset[1][r1][c] + 1) >> 1));
    }
    const int list = record.predMode == PredMode::kList0 ? 0 : 1;
    // Explicit bi-prediction weighting covers single-list blocks too; without it or weightedPred
    // they stay as predicted.
    if (!weights_.weightedPred && weights_.weightedBipred != BiPredWeighting::kExplicit) {
      return p[list];
    }
    const int w = weights_.weight[list][record.refIdx[list]][c];
    const int o = weights_.offset[list][record.refIdx[list]][c];
    // Without a denominator there is nothing to round, and the shift by log_wd - 1 below would be
    // negative.
    if (log_wd < 1) return Clip1(p[list] * w + o);
    return Clip1(((p[list] * w + (1 << (log_wd - 1))) >> log_wd) + o);
  }

  MbSamples ModelMacroblock() const {
    MbSamples samples;
    for (int at = 0; at < kMbBytes; ++at) {
      const bool luma = at < kMbLumaSamples;
      // The row starts again at 0 for chroma: at = 291 is in row 18 of the buffer, which is chroma
      // row 2, column 3.
      const int x = at % kMbSize, y = at / kMbSize % kMbSize;
      // Chroma has half as many rows, so two of them span a 4x4 luma block. Its columns are
      // interleaved pairs, so four bytes still match four luma columns.
      const MotionRecord& record = RecordOfBlock(ctx_.motion, BlockAt(x / 4, y / (luma ? 4 : 2)));
      std::array<int, 2> p{};
      for (const int list : {0, 1}) {
        if (!UsesList(record.predMode, list)) continue;
        const PictureBuffer& reference = ctx_.refList[list][record.refIdx[list]]->picture;
        p[list] =
            luma ? ModelLuma(reference, 16 * ctx_.mbX + x, 16 * ctx_.mbY + y, record.mv[list])
                 : ModelChroma(reference, 16 * ctx_.mbX + x, 8 * ctx_.mbY + y, record.mv[list]);
      }
      // Even chroma columns are component 1, odd ones component 2.
      samples[at] = Weighted(record, p, luma ? 0 : 1 + x % 2);
    }
    return samples;
  }

  MbSamples MacroblockInPicture() const {
    MbSamples samples;
    for (int row = 0; row < kMbBytes / kMbSize; ++row) {
      // The first 16 rows come from luma and the other 8 from chroma, where row % kMbSize counts
      // from 0 again. Both planes share one stride.
      const uint8_t* plane = row < kMbSize ? ctx_.MbLuma() : ctx_.MbChroma();
      std::copy_n(plane + row % kMbSize * ctx_.Picture().stride, kMbSize, &samples[row * kMbSize]);
    }
    return samples;
  }

  // As the first data member it is in force before the others are built and until they are
  // destroyed.
  const ScopedKernelForm imposed_{GetParam()};
  // Default-seeded, so a test draws the same numbers on each run and the trial named in a failure
  // can be found again.
  std::mt19937 random_;
  std::vector<std::unique_ptr<Frame>> frames_;
  MbMotionRecords motion_;
  PredWeights weights_;
  MbContext ctx_;
};

TEST_P(InterPrediction, MatchesTheStandardForAllShapesVectorsAndWeights) {
  const struct {
    int width, height;
  } sizes[] = {{16, 16}, {16, 48}, {48, 16}, {80, 64}, {656, 416}};
  for (const auto& size : sizes) {
    MakePictures(size.width, size.height);
    for (int trial = 0; trial < 400; ++trial) {
      DrawMacroblock();
      DrawWeights();
      // Without residuals the result is the bare prediction. The current frame is not among the
      // references, so overwriting its macroblocks leaves the model's input alone.
      ReconInterMb(ctx_, nullptr, nullptr);
      ASSERT_EQ(MacroblockInPicture(), ModelMacroblock())
          << size.width << "x" << size.height << ", trial " << trial;
    }
  }
}

TEST_P(InterPrediction, LumaBlockMatchesTheStandardAndWritesNothingElse) {
  MakePictures(48, 32);
  for (int trial = 0; trial < 3000; ++trial) {
    const int width = 4 << Between(0, 2), height = 4 << Between(0, 2);
    // Blocks start at multiples of their own size, so none crosses a macroblock edge.
    const int x = Between(0, 48 / width - 1) * width, y = Between(0, 32 / height - 1) * height;
    const MotionVector mv = DrawVector();
    // Both start at zero and are compared whole, so a sample written outside the block shows as a
    // difference.
    MbSamples actual{}, expected{};
    PredictLumaBlock(*ctx_.frame, mv, x / 16, y / 16, x % 16, y % 16, width, height, actual.data());
    for (int at = 0; at < width * height; ++at) {
      const int column = at % width, row = at / width;
      expected[row * kMbSize + column] = ModelLuma(ctx_.Picture(), x + column, y + row, mv);
    }
    ASSERT_EQ(actual, expected) << "trial " << trial;
  }
}

TEST_P(InterPrediction, ResidualAddedToThePredictionRestoresTheSource) {
  MakePictures(48, 32);
  DrawMacroblock();
  // Has to be taken before ReconInterMb overwrites the macroblock at the end.
  const MbSamples source = MacroblockInPicture();
  MbSamples prediction, restored;
  alignas(16) int16_t luma[kMbLumaSamples], chroma[kMbChromaSamples];
  PredictInterMbResidual(ctx_, {ctx_.MbLuma(), 48, ctx_.MbChroma(), 48}, prediction.Planes(), luma,
                         chroma);
  EXPECT_EQ(prediction, ModelMacroblock());

  // Only the chroma residual is passed, so luma must come out as the bare prediction;
  // AddResidualMb then supplies the luma part, which completes the source.
  ReconInterMbComp(ctx_, nullptr, chroma, restored.Planes().luma, restored.Planes().chroma);
  EXPECT_TRUE(std::equal(&restored[0], &restored[kMbLumaSamples], &prediction[0]));
  AddResidualMb(luma, nullptr, restored.Planes());
  EXPECT_EQ(restored, source);

  ReconInterMb(ctx_, luma, chroma);
  EXPECT_EQ(MacroblockInPicture(), source);
}

TEST_P(InterPrediction, ReconstructionIsClipped) {
  // 200 + 100 is held at 255 and 10 - 20 at 0, while 128 + 0 passes unchanged. Samples not listed
  // are zero and stay so.
  MbSamples samples{{200, 10, 128}};
  alignas(16) const int16_t residual[kMbLumaSamples] = {100, -20, 0};
  AddResidualMb(residual, nullptr, samples.Planes());
  EXPECT_EQ(samples, (MbSamples{{255, 0, 128}}));
}

TEST_P(InterPrediction, MissingReferenceGivesGrey) {
  MakePictures(16, 16);
  weights_.weightedBipred = BiPredWeighting::kExplicit;
  // MakePictures fills indices 0 to kRefs - 1, so index kRefs in list 1 has no picture. List 0
  // does have one for this record, yet grey is expected throughout.
  motion_[0] = {
      .refIdx = {0, kRefs}, .partitionShape = PartitionShape::k8x16, .predMode = PredMode::kBi};
  motion_[1] = {.predMode = PredMode::kList0};
  ReconInterMb(ctx_, nullptr, nullptr);
  EXPECT_THAT(MacroblockInPicture(), testing::Each(128));
}

INSTANTIATE_TEST_SUITE_P(Form, InterPrediction,
                         testing::Values(KernelForm::kPlain, KernelForm::kSse2),
                         [](const auto& form) {
                           return form.param == KernelForm::kPlain ? "Plain" : "Sse2";
                         });

}  // namespace
}  // namespace jvt::test
