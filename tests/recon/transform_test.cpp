// The plain forms against the formulas of H.264 8.5; the kernel check holds the SSE2 forms to them.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "core/entropy/cavlc_codes.h"
#include "recon/transform/forward.h"
#include "recon/transform/inverse.h"
#include "recon/transform/residual_coding.h"

namespace jvt {
namespace {

using testing::Each;
using testing::ElementsAreArray;
using Block = std::array<int, 16>;  // Raster order.

// Rows are the basis vectors, so Sandwich(kCore, x) gives the forward transform of a raster block
// with rows of coefficients running down.
constexpr Block kCore = {1, 1, 1, 1, 2, 1, -1, -2, 1, -1, -1, 1, 1, -2, 2, -1};
// Symmetric, so the same product serves as the forward and the inverse DC transform.
constexpr Block kHadamard = {1, 1, 1, 1, 1, 1, -1, -1, 1, -1, -1, 1, 1, -1, 1, -1};

// Bit q of the pattern stands for quadrant q, the same reading as in ReferenceDecoder::Luma:
// pattern 10 selects quadrants 1 and 3.
CodedBlockMask MaskOfPattern(int pattern) {
  CodedBlockMask mask;
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    if (pattern >> quadrant & 1) mask.blocks |= CodedBlockMask::Quadrant(quadrant);
  }
  return mask;
}

// m * x * transpose(m)
Block Sandwich(const Block& m, const Block& x) {
  Block y{};
  for (int n = 0; n < 16; ++n) {
    // Both matrix sums are folded into one loop over k. For n = 6 and k = 9 the term is m[1][2] *
    // x[2][1] * m[2][1].
    for (int k = 0; k < 16; ++k) y[n] += m[n / 4 * 4 + k / 4] * x[k] * m[n % 4 * 4 + k % 4];
  }
  return y;
}

// Decodes in wide arithmetic, and notes the largest value that has to fit 16 bits.
class ReferenceDecoder {
 public:
  // Luma() expects the luma QP here and Chroma() the chroma QP, so a test in which the two differ
  // needs two decoders.
  explicit ReferenceDecoder(int qp) : qp_(qp) {}

  // Bit block / 4 of the pattern says whether a block's own levels count. With intra16x16 the DC
  // comes from lumaDc for all 16 blocks, coded quadrant or not.
  std::vector<int> Luma(const MbCoeffLevels& levels, int pattern, bool intra16x16) {
    const Block f = Sandwich(kHadamard, Unscan(levels.lumaDc));
    std::vector<int> residual(kMbLumaSamples);
    for (int block = 0; block < kLumaBlocks; ++block) {
      Block d = pattern >> (block / 4) & 1 ? Dequantize(levels.luma[block]) : Block{};
      // Comes after Dequantize, because it has to replace whatever that made of scan position 0.
      // At QP 0 a lone DC level of 6528 gives f = 6528 everywhere, then (6528 * 160 + 32) >> 6 =
      // 16320, which Transform turns into 255.
      if (intra16x16) d[0] = Rescale(f[4 * BlockRow(block) + BlockColumn(block)] * Scale(0), 6);
      Transform(d, &residual[BlockOffset(block)], 1);
    }
    return residual;
  }

  // Pattern 0 leaves the residual zero, 1 uses the DC levels alone and 2 adds the AC levels.
  std::vector<int> Chroma(const MbCoeffLevels& levels, int pattern) {
    std::vector<int> residual(kMbChromaSamples);
    for (int n = 0; n < 8 && pattern > 0; ++n) {
      const int plane = n / 4, block = n % 4, x = block % 2, y = block / 2;
      const int16_t* c = levels.chromaDc[plane];
      // The 2x2 DC transform written out for one block: at x = 1, y = 0 it is c[0] - c[1] + c[2] -
      // c[3].
      const int f = c[0] + (1 - 2 * x) * c[1] + (1 - 2 * y) * (c[2] + (1 - 2 * x) * c[3]);
      Block d = pattern == 2 ? Dequantize(levels.chromaAc[plane][block]) : Block{};
      d[0] = ((f * Scale(0)) << (qp_ / 6)) >> 5;
      // Cb and Cr samples alternate within a row of 16, hence the step of 2. The last Cr block
      // starts at 64 + 8 + 1 = 73.
      Transform(d, &residual[64 * y + 8 * x + plane], 2);
    }
    return residual;
  }

  // The margin of 32 leaves room for the rounding term that Transform adds before its last shift.
  bool Conforming() const { return peak_ <= INT16_MAX - 32; }

 private:
  static Block Unscan(const int16_t* levels) {
    // Indexed by raster place, giving the scan position to read: place 4, the start of the second
    // row, takes level 2.
    constexpr Block kScanIndex = {0, 1, 5, 6, 2, 4, 7, 12, 3, 8, 11, 13, 9, 10, 14, 15};
    Block c;
    for (int n = 0; n < 16; ++n) c[n] = levels[kScanIndex[n]];
    return c;
  }

  int Scale(int n) const {
    constexpr int kV[6][3] = {{10, 13, 16}, {11, 14, 18}, {13, 16, 20},
                              {14, 18, 23}, {16, 20, 25}, {18, 23, 29}};
    // The column depends on how many of the two coordinates are odd: none for place 0, one for
    // place 1, both for place 5. The 16 is the weight of a flat scaling matrix.
    return 16 * kV[qp_ % 6][n % 2 + n / 4 % 2];
  }

  int Rescale(int value, int bits) const {
    // The shift shrinks by one every six QPs and turns into a left shift once it would be
    // negative. Zero takes the left branch too, since the rounding term would need 1 << -1. With 4
    // bits, level 1 at QP 0 gives (160 + 8) >> 4 = 10.
    const int shift = bits - qp_ / 6;
    return shift > 0 ? (value + (1 << (shift - 1))) >> shift : value << -shift;
  }

  Block Dequantize(const int16_t* levels) const {
    Block d = Unscan(levels);
    // Scales position 0 like the rest. Callers that carry the DC separately overwrite d[0]
    // afterwards.
    for (int n = 0; n < 16; ++n) d[n] = Rescale(d[n] * Scale(n), 4);
    return d;
  }

  void TransformLine(int* v, int step) {
    const int a = v[0], b = v[step], c = v[2 * step], d = v[3 * step];
    // All four results are formed before any is stored, because the line is transformed in place.
    const int out[] = {a + b + c + (d >> 1), a + (b >> 1) - c - d, a - (b >> 1) - c + d,
                       a - b + c - (d >> 1)};
    for (int i = 0; i < 4; ++i) {
      peak_ = std::max({peak_, std::abs(v[i * step]), std::abs(out[i])});
      v[i * step] = out[i];
    }
  }

  void Transform(Block d, int* out, int step) {
    // Rows have to go before columns: the halvings in TransformLine drop a bit, so the other order
    // can give different samples.
    for (int row = 0; row < 4; ++row) TransformLine(&d[4 * row], 1);
    for (int column = 0; column < 4; ++column) TransformLine(&d[column], 4);
    for (int n = 0; n < 16; ++n) out[n / 4 * kMbSize + n % 4 * step] = (d[n] + 32) >> 6;
  }

  int qp_;
  // Never reset, so Conforming() answers for everything this decoder has decoded so far.
  int peak_ = 0;
};

// Holds one macroblock of source residual, its levels and its reconstruction. The helpers
// overwrite levels_ and recon_, so each result has to be checked before the next coder runs.
class Transform : public testing::Test {
 protected:
  // Both ends are included. Draws come from one shared generator, so adding a draw changes all the
  // later ones in that test.
  int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

  template <typename Value>
  void FillSource(Value value) {
    std::generate_n(source_.luma, kMbLumaSamples, value);
    std::generate_n(source_.chroma, kMbChromaSamples, value);
  }

  // Takes the chroma QP itself; a caller that starts from a luma QP converts it with GetChromaQp
  // first. Returns the coded pattern that ReferenceDecoder::Chroma needs to read levels_.
  int CodeChroma(int qp, SliceType type) {
    ChromaCodingRecord record = {.sliceType = type, .qpc = PackedQp(qp)};
    std::copy_n(source_.chroma, kMbChromaSamples, record.residual);
    EncodeChromaMb(record);
    std::copy_n(record.reconResidual, kMbChromaSamples, recon_.chroma);
    StoreChromaLevels(record, levels_);
    return record.codedPattern;
  }

  // Codes the luma as an Intra_4x4 macroblock would.
  void CodeBlockPairs(int qp, SliceType type) {
    for (int block = 0; block < kLumaBlocks; block += 2) {
      // Maps place n of two consecutive raster blocks to its place in the macroblock. For n = 22
      // that is the second block, row 1, column 2.
      const auto at = [&](int n) { return BlockOffset(block + n / 16) + n / 4 % 4 * 16 + n % 4; };
      alignas(16) int16_t in[32], out[32];
      for (int n = 0; n < 32; ++n) in[n] = source_.luma[at(n)];
      // References to the arrays, not copies, so the counts below see the levels that the call is
      // about to write.
      const auto& a = levels_.luma[block];
      const auto& b = levels_.luma[block + 1];
      const NonzeroPair nonzero =
          EncodeLumaBlockPair(in, in + 16, PackedQp(qp), type, out, out + 16, levels_.luma[block],
                              levels_.luma[block + 1]);
      // The flag has to be set exactly when at least one of the 16 levels is not zero.
      EXPECT_EQ(nonzero.a, std::ranges::count(a, 0) < 16);
      EXPECT_EQ(nonzero.b, std::ranges::count(b, 0) < 16);
      for (int n = 0; n < 32; ++n) recon_.luma[at(n)] = out[n];
    }
  }

  // Codes the source in every way, and decodes each result.
  void ExpectDecodable(int qp) {
    ReferenceDecoder luma(qp), chroma(GetChromaQp(qp, 0));
    CodeBlockPairs(qp, SliceTypeOf(Between(0, 2)));
    // All quadrants can be decoded here, since a block whose levels are all zero adds nothing. The
    // later checks pass the pattern that the coder returned.
    EXPECT_THAT(luma.Luma(levels_, 15, false), ElementsAreArray(recon_.luma));
    int pattern = EncodeLumaMb(source_.luma, PackedQp(qp), recon_.luma, levels_);
    EXPECT_THAT(luma.Luma(levels_, pattern, false), ElementsAreArray(recon_.luma));
    pattern = EncodeIntra16x16Luma(source_.luma, PackedQp(qp), recon_.luma, levels_);
    EXPECT_THAT(luma.Luma(levels_, pattern, true), ElementsAreArray(recon_.luma));
    pattern = CodeChroma(GetChromaQp(qp, 0), SliceTypeOf(Between(0, 2)));
    EXPECT_THAT(chroma.Chroma(levels_, pattern), ElementsAreArray(recon_.chroma));
    // Covers the three luma decodes above as well as the chroma one.
    EXPECT_TRUE(luma.Conforming() && chroma.Conforming());
  }

  // The fixed seed and a new fixture for each test make every run draw the same values.
  std::mt19937 random_{1};
  MbResidualBuffer source_{}, recon_{};
  MbCoeffLevels levels_{};
};

TEST_F(Transform, InverseFollowsTheStandardAndReadsOnlyCodedLevels) {
  for (int qp = 0; qp <= kMaxQp; ++qp) {
    SCOPED_TRACE(qp);
    // Halves every six QPs, as the scale doubles, to keep the decoded values within 16 bits: 48 at
    // QP 0, 12 at QP 12, and never below 1.
    const int limit = std::max(1, 48 >> (qp / 6));
    const auto fill = [&](auto& block) {
      // From QP 36 the limit is down to 1 and cannot shrink further, so seven levels in eight are
      // made zero instead.
      for (int16_t& level : block) level = qp < 36 || !Between(0, 7) ? Between(-limit, limit) : 0;
    };
    fill(levels_.lumaDc);
    for (auto& block : levels_.luma) fill(block);
    // Fills scan position 0 of the AC blocks too. The reference replaces that coefficient by the
    // DC, so a kernel that used it would be caught.
    for (int n = 0; n < 8; ++n) fill(levels_.chromaAc[n / 4][n % 4]);
    for (auto& plane : levels_.chromaDc) fill(plane);

    ReferenceDecoder reference(qp);
    // Runs through all 16 patterns as the QP rises. Levels are filled in uncoded quadrants as
    // well, so a kernel that read them would differ from the reference.
    const int pattern = qp % 16;
    const CodedBlockMask mask = MaskOfPattern(pattern);
    DequantInverseLumaBlocks(levels_, mask, PackedQp(qp), recon_.luma);
    EXPECT_THAT(reference.Luma(levels_, pattern, false), ElementsAreArray(recon_.luma));
    DequantInverseIntra16x16Luma(levels_, mask, PackedQp(qp), recon_.luma);
    EXPECT_THAT(reference.Luma(levels_, pattern, true), ElementsAreArray(recon_.luma));
    DequantInverseChromaMb(levels_.chromaDc, levels_.chromaAc, qp % 3, PackedQp(qp), recon_.chroma);
    EXPECT_THAT(reference.Chroma(levels_, qp % 3), ElementsAreArray(recon_.chroma));
    // The comparisons mean something only for streams whose values fit 16 bits, so a breach ends
    // the test.
    ASSERT_TRUE(reference.Conforming());
  }
}

TEST_F(Transform, LumaPairsWithoutLevelsAreZeroWhateverTheResidualHeld) {
  for (auto& block : levels_.luma) {
    for (int16_t& level : block) level = static_cast<int16_t>(Between(-8, 8));
  }
  MbResidualBuffer every_pair{};
  DequantInverseLumaBlocks(levels_, MaskOfPattern(15), PackedQp(28), every_pair.luma);
  // The bit set alternates between the first and the second block of a pair: 0, 3, 4, 7 and so on.
  for (int pair = 0; pair < 8; ++pair) {
    SCOPED_TRACE(pair);
    // Nonzero everywhere beforehand, so that the zeros expected outside the pair have to be
    // written by the call.
    std::fill(std::begin(recon_.luma), std::end(recon_.luma), int16_t{0x7777});
    // Either block of a pair brings in both.
    const CodedBlockMask mask = {static_cast<uint16_t>(1 << (2 * pair + pair % 2))};
    DequantInverseLumaBlocks(levels_, mask, PackedQp(28), recon_.luma);
    std::array<int16_t, kMbLumaSamples> wanted{};
    for (int n = 0; n < kMbLumaSamples; ++n) {
      if (BlockAt(n % kMbSize / 4, n / kMbSize / 4) / 2 == pair) wanted[n] = every_pair.luma[n];
    }
    EXPECT_THAT(recon_.luma, ElementsAreArray(wanted));
  }
}

TEST_F(Transform, DcProductsBeyond16BitsAreExact) {
  // 6528 * 10 = 65280 exceeds a signed 16-bit value, although the resulting samples are only 255.
  levels_.lumaDc[0] = 6528;  // Times 10 at QP 0.
  DequantInverseIntra16x16Luma(levels_, {}, PackedQp(0), recon_.luma);
  EXPECT_THAT(recon_.luma, Each(255));

  // 64 * 512 = 32768 is one more than INT16_MAX. The dequantised DC is half of it, 16384, and
  // (16384 + 32) >> 6 = 256.
  levels_.chromaDc[0][0] = levels_.chromaDc[1][0] = 64;  // Times 512 at QP 34.
  DequantInverseChromaMb(levels_.chromaDc, levels_.chromaAc, kChromaDcOnly, PackedQp(34),
                         recon_.chroma);
  EXPECT_THAT(recon_.chroma, Each(256));
}

TEST_F(Transform, ForwardIsTheMatrixProductInColumnOrder) {
  FillSource([&] { return Between(-255, 255); });
  alignas(16) int16_t luma[32], chroma[32], dc[16];
  ForwardTransformMbPair(source_.luma, luma);
  ForwardTransformChroma(source_.chroma, chroma);
  ForwardLumaDcHadamard(source_.luma, dc);
  Block right, cr, first_row;
  for (int n = 0; n < 16; ++n) {
    // The second block of the pair starts four samples to the right, and its coefficients follow
    // the first block's 16.
    right[n] = source_.luma[n / 4 * kMbSize + 4 + n % 4];
    cr[n] = source_.chroma[n / 4 * kMbSize + 2 * (n % 4) + 1];
    first_row[n] = source_.luma[n];
  }
  for (int n = 0; n < 16; ++n) {
    // The kernels put out coefficients column by column: n = 6 is row 2, column 1, which is raster
    // place 9.
    const int raster = n % 4 * 4 + n / 4;
    EXPECT_EQ(luma[16 + n], Sandwich(kCore, right)[raster]);
    EXPECT_EQ(chroma[2 * n + 1], Sandwich(kCore, cr)[raster]);
    // The DC transform halves its sums, rounding down for negative ones too.
    EXPECT_EQ(dc[n], Sandwich(kHadamard, first_row)[raster] >> 1);
  }
}

TEST_F(Transform, DeadZoneDependsOnTheSliceAndIsSymmetric) {
  // At QP 28 a step of the (0,0) coefficient is 64; level 1 begins at 2/3 or 5/6 of it.
  const struct {
    SliceType type;
    // The smallest magnitude that becomes level 1: 64 * 2 / 3 = 42.7 gives 43, and 64 * 5 / 6 =
    // 53.3 gives 54.
    int16_t first_coded;
  } cases[] = {{SliceType::kI, 43}, {SliceType::kSI, 43}, {SliceType::kP, 54}, {SliceType::kB, 54}};
  for (const auto& c : cases) {
    for (const int sign : {1, -1}) {
      alignas(16) int16_t coeffs[32] = {}, a[16], b[16];
      // The first block sits one below the threshold and must vanish; the second sits on it and
      // must give a level of 1 with the same sign.
      coeffs[0] = sign * (c.first_coded - 1);
      coeffs[16] = sign * c.first_coded;
      QuantizeBlockPair(coeffs, QuantSetupLuma(PackedQp(28), c.type), a, b);
      EXPECT_THAT(a, Each(0));
      EXPECT_EQ(b[0], sign);
    }
  }
}

TEST_F(Transform, FineQuantisersReproduceTheSource) {
  const auto expect_near = [](const auto& recon, const auto& source) {
    // A failed ASSERT leaves only this lambda, so the remaining coders are still tried.
    for (size_t n = 0; n < std::size(recon); ++n) ASSERT_NEAR(recon[n], source[n], 2) << n;
  };
  for (int qp = 0; qp < 6; ++qp) {
    SCOPED_TRACE(qp);
    for (const int low : {-255, 250}) {  // The second fills the DC transforms to the brim.
      FillSource([&] { return Between(low, 255); });
      CodeBlockPairs(qp, SliceType::kI);
      expect_near(recon_.luma, source_.luma);
      EncodeLumaMb(source_.luma, PackedQp(qp), recon_.luma, levels_);
      expect_near(recon_.luma, source_.luma);
      EncodeIntra16x16Luma(source_.luma, PackedQp(qp), recon_.luma, levels_);
      expect_near(recon_.luma, source_.luma);
      CodeChroma(qp, SliceType::kI);
      expect_near(recon_.chroma, source_.chroma);
    }
  }
}

// From QP 42 on, full-swing noise quantises to levels that have to be reduced.
TEST_F(Transform, EncoderReconstructsWhatADecoderWill) {
  // Stops after the first QP that fails, which keeps the output short. At QP 0 the first fill is
  // all zero.
  for (int qp = 0; qp <= kMaxQp && !HasFailure(); ++qp) {
    SCOPED_TRACE(qp);
    FillSource([&] { return Between(-qp, qp); });
    ExpectDecodable(qp);
    for (int trial = 0; trial < (qp < 48 ? 2 : 150); ++trial) {
      FillSource([&] { return Between(0, 1) ? 255 : -255; });
      ExpectDecodable(qp);
    }
  }
}

// The quantisers clip nothing: the DC levels of a full-swing residual at QP 0 are larger than
// CAVLC can write, and it is for the encoder to code such a macroblock at a higher QP.
TEST_F(Transform, DcLevelsAreTheQuantisersOwn) {
  for (const int sign : {1, -1}) {
    FillSource([&] { return sign * 255; });
    ExpectDecodable(0);
    // Each block sums to 255 * 16 = 4080. Sixteen of them, halved, make 32640, and the level is a
    // fifth of that. Chroma has four blocks and no halving: 16320 / 5 = 3264.
    EXPECT_EQ(levels_.lumaDc[0], sign * 6528);
    EXPECT_EQ(levels_.chromaDc[1][0], sign * 3264);
    EXPECT_THAT(recon_.luma, Each(sign * 255));
    EXPECT_THAT(recon_.chroma, Each(sign * 255));
  }
}

// The encoder raises a macroblock's QP until CAVLC can write its levels, and that rise has to end
// within the QP range. A full-swing residual gives the largest DC levels of all; they fit from QP
// 10 in luma and from QPc 4 in chroma, with the intra and the inter rounding alike.
TEST_F(Transform, FullSwingDcLevelsFitCavlcFromQp10AndQpc4) {
  for (const int sign : {1, -1}) {
    FillSource([&] { return sign * 255; });
    const auto luma_dc_fits = [&](int qp) {
      EncodeIntra16x16Luma(source_.luma, PackedQp(qp), recon_.luma, levels_);
      return FitsCavlc(levels_.lumaDc);
    };
    // The level is near 65280 divided by the scale: 65280 / 28 = 2331 at QP 9 and 65280 / 32 =
    // 2040 at QP 10. Checking both sides pins the exact limit.
    EXPECT_FALSE(luma_dc_fits(9));
    EXPECT_TRUE(luma_dc_fits(10));
    for (const SliceType type : {SliceType::kI, SliceType::kP}) {
      const auto chroma_dc_fits = [&](int qpc) {
        CodeChroma(qpc, type);
        return FitsCavlc(levels_.chromaDc[0]) && FitsCavlc(levels_.chromaDc[1]);
      };
      EXPECT_FALSE(chroma_dc_fits(3)) << sign;
      EXPECT_TRUE(chroma_dc_fits(4)) << sign;
    }
  }
}

struct Level {
  int block, scan, value;
};

// Each case decodes chosen levels into a source and codes it again. Blocks 4 and 7 share quadrant
// 1, so their costs add up, while block 15 lies in quadrant 3.
TEST_F(Transform, CheapInterLumaIsDropped) {
  const struct {
    std::vector<Level> levels;
    int pattern;
  } cases[] = {{{{0, 0, 1}}, 0},                           // Cost 3.
               {{{4, 0, 1}, {7, 1, -1}}, 0},               // 5 keeps a quadrant, not a macroblock.
               {{{4, 0, 1}, {7, 0, -1}}, 2},               // 6.
               {{{4, 0, 1}, {7, 1, 1}, {15, 15, 2}}, 10},  // 5 beside a level that always stays.
               {{{4, 0, 1}, {7, 3, 1}, {15, 15, 2}}, 8}};  // 4.
  const PackedQp qp(36);
  for (const auto& c : cases) {
    MbCoeffLevels wanted{};
    for (const Level& level : c.levels) wanted.luma[level.block][level.scan] = level.value;
    DequantInverseLumaBlocks(wanted, MaskOfPattern(15), qp, source_.luma);
    EXPECT_EQ(EncodeLumaMb(source_.luma, qp, recon_.luma, levels_), c.pattern) << &c - cases;
    // Decodes the wanted levels with the returned pattern, so kept quadrants must come back
    // exactly and dropped ones must be zero.
    EXPECT_THAT(ReferenceDecoder(36).Luma(wanted, c.pattern, false), ElementsAreArray(recon_.luma));
  }
}

TEST_F(Transform, CheapChromaAcIsDroppedPerComponent) {
  const struct {
    std::vector<Level> levels;  // Blocks 4 to 7 are Cr.
    // The DC level goes to the last Cr position; the pattern is the one expected back.
    int dc, pattern;
  } cases[] = {{{{0, 1, 1}}, 0, kChromaNotCoded},  // Cost 3.
               {{{0, 1, 1}, {5, 1, 1}}, 1, kChromaDcOnly},
               {{{0, 1, 1}, {5, 1, 1}, {6, 4, -1}}, 0, kChromaDcAndAc}};  // Cr costs 4.
  for (const auto& c : cases) {
    MbCoeffLevels wanted{};
    wanted.chromaDc[1][3] = c.dc;
    for (const Level& l : c.levels) wanted.chromaAc[l.block / 4][l.block % 4][l.scan] = l.value;
    DequantInverseChromaMb(wanted.chromaDc, wanted.chromaAc, kChromaDcAndAc, PackedQp(36),
                           source_.chroma);
    EXPECT_EQ(CodeChroma(36, SliceType::kP), c.pattern);
    // Cb costs 3 in every case and is dropped even when Cr keeps its AC levels, as the components
    // are judged apart.
    EXPECT_THAT(levels_.chromaAc[0][0], Each(0));
    EXPECT_EQ(levels_.chromaAc[1][1][1], c.pattern == kChromaDcAndAc);
    // Dropping the AC levels must leave the DC level as it was.
    EXPECT_EQ(levels_.chromaDc[1][3], c.dc);
  }
}

}  // namespace
}  // namespace jvt
