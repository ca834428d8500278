// The bound on a slice's bytes and bins: each step of its derivation against the code that it
// bounds, and whole pictures at QP 0 of the content that costs most.
#include "encoder/entropy/slice_bound.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/entropy/cavlc_codes.h"
#include "encoder/core_driver.h"
#include "encoder/entropy/cabac_bin_writer.h"
#include "encoder/entropy/macroblock_writer.h"
#include "entropy/mb_scene.h"
#include "recon/transform/residual_coding.h"

namespace jvt::test {
namespace {

using enum SliceType;

// Residuals of -255..255 at random, mostly at the ends, where the transforms peak.
class ResidualMaker {
 public:
  explicit ResidualMaker(uint32_t seed) : random_(seed) {}

  template <size_t kSize>
  void Fill(int16_t (&residual)[kSize]) {
    const int kind = Between(0, 3);
    const int sign = Between(0, 1) ? 1 : -1;
    for (int16_t& sample : residual) {
      const int extreme = Between(0, 1) ? 255 : -255;
      sample = static_cast<int16_t>(kind == 0   ? sign * 255
                                    : kind == 1 ? extreme
                                                : Between(-255, 255));
    }
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
  std::mt19937 random_;
};

int Peak(std::span<const int16_t> levels) {
  int peak = 0;
  for (const int16_t level : levels) peak = std::max(peak, std::abs(int{level}));
  return peak;
}

TEST(SliceBound, LevelsReachButNeverPassTheLargestAtQp0) {
  const PackedQp qp(0);
  alignas(16) int16_t luma[kMbLumaSamples];
  alignas(16) int16_t recon[kMbLumaSamples];
  alignas(16) int16_t block[kBlockCoeffs], block_recon[kBlockCoeffs], levels4x4[2][kBlockCoeffs];
  MbCoeffLevels levels;
  ChromaCodingRecord chroma = {.qpc = qp};
  int most_dc = 0, most_chroma_dc = 0, most_core = 0;
  ResidualMaker maker(1);
  for (int trial = 0; trial < 400; ++trial) {
    const SliceType slice_type = trial % 2 ? kP : kI;
    maker.Fill(luma);
    EncodeIntra16x16Luma(luma, qp, recon, levels);
    most_dc = std::max(most_dc, Peak(levels.lumaDc));
    for (const auto& ac : levels.luma) most_core = std::max(most_core, Peak(ac));
    maker.Fill(luma);
    EncodeLumaMb(luma, qp, recon, levels);
    for (const auto& block_levels : levels.luma)
      most_core = std::max(most_core, Peak(block_levels));

    maker.Fill(block);
    EncodeLumaBlockPair(block, block, qp, slice_type, block_recon, block_recon, levels4x4[0],
                        levels4x4[1]);
    most_core = std::max(most_core, Peak(levels4x4[0]));

    chroma.sliceType = slice_type;
    maker.Fill(chroma.residual);
    EncodeChromaMb(chroma);
    for (int plane = 0; plane < 2; ++plane) {
      most_chroma_dc = std::max(most_chroma_dc, Peak(chroma.dcLevels[plane]));
      for (const auto& ac : chroma.acLevels[plane]) most_core = std::max(most_core, Peak(ac));
    }
  }
  EXPECT_EQ(most_dc, kMaxLumaDcLevel);
  EXPECT_EQ(most_chroma_dc, kMaxChromaDcLevel);
  EXPECT_EQ(most_core, kMaxCoreLevel);
}

// ------------------------------------------------------------------------------------------------
// The cost of CABAC's decision bins.

constexpr int kStates = CabacBitModel::kStates;

// Codes one bin from every range that the coder can hold, with the real engine.
TEST(SliceBound, NoDecisionBinCostsMoreThanItsStateAllows) {
  for (int state = 0; state < kStates; ++state) {
    for (const bool lps : {false, true}) {
      const double bound = CabacDecisionBinBits(state, lps);
      double most = 0;
      for (uint32_t range = 256; range <= kCabacInitialRange; ++range) {
        BitWriter counter;
        CabacEncoder encoder;
        CabacStartEncoder(encoder, counter);
        encoder.interval.range = range;
        encoder.contexts[0] = CabacContext::From(state, 1);
        const size_t before = CabacBitsWritten(encoder);
        CabacEncodeDecision(encoder, !lps, 0);
        const double shift = static_cast<double>(CabacBitsWritten(encoder) - before);
        // The range before renormalisation is the range after it over 2^shift.
        most = std::max(
            most, std::log2(double(range)) - std::log2(double(encoder.interval.range)) + shift);
      }
      EXPECT_NEAR(most, bound, 1e-12) << state << (lps ? " LPS" : " MPS");
    }
  }
}

// Every run of up to 14 bins from every state, against the mean and the potentials.
TEST(SliceBound, NoRunOfDecisionBinsInOneModelCostsMoreThanTheMeanAllows) {
  constexpr int kLongest = 14;
  const CabacBitModel& model = GetCabacBitModel();
  double closest = -1e9;  // The least margin of any run of the longest length.
  for (int start = 0; start < kStates; ++start) {
    std::array<double, kLongest + 1> most{};
    const auto walk = [&](auto& self, int state, int length, double bits) -> void {
      most[length] = std::max(most[length], bits);
      if (length == kLongest) return;
      for (const bool lps : {false, true}) {
        const int next = lps ? kTransIdxLps[state] : TransIdxMps(state);
        self(self, next, length + 1, bits + CabacDecisionBinBits(state, lps));
      }
    };
    walk(walk, start, 0, 0);
    const double slack = model.MostPotential() - model.potential[start];
    for (int length = 1; length <= kLongest; ++length) {
      EXPECT_LE(most[length], length * model.bitsPerDecisionBin + slack + 1e-9)
          << start << " " << length;
    }
    closest = std::max(closest, most[kLongest] - kLongest * model.bitsPerDecisionBin - slack);
  }
  EXPECT_GT(closest, -1.0) << "the potentials are not loose";
  // Least probable symbols in the state of equal probabilities keep it there, at the mean.
  EXPECT_NEAR(CabacDecisionBinBits(0, true), model.bitsPerDecisionBin, 1e-5);
}

// Bins in many models, bypass bins and terminating bins through the real engine, against the bits
// that the model allows them. The end of the slice takes exactly 9 bits more.
TEST(SliceBound, CabacSlicesKeepToTheModel) {
  const CabacBitModel& model = GetCabacBitModel();
  constexpr int kModels = 24;
  std::mt19937 random(7);
  std::vector<uint8_t> buffer(1 << 16);
  for (int trial = 0; trial < 40; ++trial) {
    BitWriter writer(buffer);
    CabacEncoder encoder;
    CabacStartEncoder(encoder, writer);
    double allowed = 0;
    std::array<double, kModels> lps_share;
    for (int index = 0; index < kModels; ++index) {
      const int state = std::uniform_int_distribution(0, kStates - 1)(random);
      encoder.contexts[index] = CabacContext::From(state, index % 2);
      allowed += model.MostPotential() - model.potential[state];
      lps_share[index] = std::array{0.0, 0.02, 0.2, 0.5, 1.0}[index % 5];
    }
    for (int bin = 0; bin < 4000; ++bin) {
      const int kind = std::uniform_int_distribution(0, 9)(random);
      if (kind == 0) {
        CabacEncodeTerminate(encoder, false);
        allowed += std::log2(256.0 / 254);
      } else if (kind == 1) {
        CabacBinWriter(encoder).WriteSign(-1);
        allowed += 1;
      } else {
        const int index = std::uniform_int_distribution(0, kModels - 1)(random);
        const bool lps = std::bernoulli_distribution(lps_share[index])(random);
        CabacEncodeDecision(encoder, encoder.contexts[index].valMPS() != lps, index);
        allowed += model.bitsPerDecisionBin;
      }
    }
    const size_t bits = CabacBitsWritten(encoder);
    EXPECT_LE(bits, allowed) << trial;
    CabacEncodeTerminate(encoder, true);
    CabacFlush(encoder);
    WriteTrailingBits(writer);
    EXPECT_EQ(writer.Bytes().size(), (bits + 9 + 7) / 8) << trial;
  }
}

// ------------------------------------------------------------------------------------------------
// Macroblocks with the most of everything: the largest levels, vector differences, reference
// indices and mb_qp_delta, every block coded.

constexpr int16_t kWorstMv = INT16_MIN;
constexpr int kWorstRefIdx = kMaxRefs - 1;

void FillWorstLevels(bool cabac, MbCoeffLevels& levels) {
  const auto fill = [](std::span<int16_t> block, int magnitude) {
    for (size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<int16_t>(i % 2 ? -magnitude : magnitude);
    }
  };
  fill(levels.lumaDc, cabac ? kMaxLumaDcLevel : kMaxCavlcLevel);
  for (auto& block : levels.luma) fill(block, kMaxCoreLevel);
  for (int plane = 0; plane < 2; ++plane) {
    fill(levels.chromaDc[plane], cabac ? kMaxChromaDcLevel : kMaxCavlcLevel);
    for (auto& block : levels.chromaAc[plane]) fill(block, kMaxCoreLevel);
  }
}

Macroblock WorstMacroblock(const MbContext& slice, int mb_type, int sub_mb_type) {
  Macroblock mb;
  SplitMbType(slice.sliceType, mb_type, mb.type);
  mb.type.sub_mb_type.fill(static_cast<uint8_t>(sub_mb_type));
  SetMbPrediction(slice.direct_8x8_inference_flag, mb.type, mb.pred);
  for (MotionRecord& record : std::span(mb.pred.records).first(mb.pred.recordCount)) {
    for (int list = 0; list < 2; ++list) {
      if (!UsesList(record.predMode, list)) continue;
      record.refIdx[list] = kWorstRefIdx;
      record.mv[list] = {kWorstMv, kWorstMv};
    }
  }
  mb.pred.intra_chroma_pred_mode = kMaxIntraChromaPredMode;
  mb.pred.rem_intra4x4_pred_mode.fill(7);
  SplitCodedBlockPattern(mb.type.IsIntra16x16() ? 0 : 47, mb.type);
  mb.type.mb_qp_delta = kMinMbQpDelta;
  FillWorstLevels(slice.entropy_coding_mode_flag, mb.levels);
  return mb;
}

struct WorstCase {
  SliceType slice;
  int mbType, subMbType;
};
// I_NxN, Intra_16x16 with every pattern, P_8x8 of 4x4 blocks, B_8x8 of bi-predicted 4x4 blocks.
constexpr WorstCase kWorstCases[] = {{kI, 0, 0},
                                     {kI, 24, 0},
                                     {kP, kMbP8x8, 3},
                                     {kB, kMbB8x8, 12},
                                     {kB, kBMbTypeCount, 0},
                                     {kB, kBMbTypeCount + 24, 0}};

// What a slice of `count` such macroblocks takes, after its header, and what its first one took.
struct WorstSlice {
  int64_t firstMbBits = 0;
  uint64_t firstMbBins = 0;
  int64_t bytes = 0;
};

WorstSlice WriteWorstSlice(const WorstCase& c, bool cabac, int count) {
  MbScene scene({c.slice, cabac, {kWorstRefIdx, kWorstRefIdx}});
  MbContext& context = scene.context;
  std::vector<uint8_t> buffer(1 << 20);
  BitWriter writer(buffer);
  CabacEncoder encoder;
  if (cabac) {
    CabacStartEncoder(encoder, writer);
    CabacInitContexts(encoder.contexts, c.slice, 0, 0);
  }
  WorstSlice slice;
  std::vector<Macroblock> mbs(count, WorstMacroblock(context, c.mbType, c.subMbType));
  for (Macroblock& mb : mbs) {
    scene.Enter(mb);
    const size_t bits = cabac ? CabacBitsWritten(encoder) : writer.BitsWritten();
    const uint64_t bins = CabacBinsCoded(encoder);
    if (c.slice != kI) {
      if (cabac) CabacWriteSkipFlag(encoder, context, false);
      if (!cabac) WriteUe(writer, 0);
    }
    int residual_bits = 0;
    EXPECT_EQ(WriteMacroblock(context, writer, encoder, residual_bits), Result::kOk);
    if (cabac) CabacWriteEndOfSlice(encoder, &mb == &mbs.back());
    if (&mb != &mbs.front()) continue;
    slice.firstMbBits =
        static_cast<int64_t>((cabac ? CabacBitsWritten(encoder) : writer.BitsWritten()) - bits);
    slice.firstMbBins = CabacBinsCoded(encoder) - bins;
  }
  if (cabac) CabacFlush(encoder);
  WriteTrailingBits(writer);
  slice.bytes = static_cast<int64_t>(writer.Bytes().size());
  return slice;
}

// The passes of multi-pass work move the picture QP, and pic_init_qp with it; a buffer sized at the
// first pass must hold the slices of the last.
TEST(SliceBound, NoPictureQpMovesTheBound) {
  compParams params;
  for (const bool cabac : {false, true}) {
    params.entropyCodingMode = cabac;
    params.SetAllQps(26);
    const AffineBound middle = SliceNalUnitBytesBound(params);
    for (const int qp : {0, 12, 40, 51}) {
      params.SetAllQps(qp);
      const AffineBound bound = SliceNalUnitBytesBound(params);
      EXPECT_EQ(bound.perSlice, middle.perSlice) << (cabac ? "CABAC, QP " : "CAVLC, QP ") << qp;
      EXPECT_EQ(bound.perMb, middle.perMb);
    }
  }
}

TEST(SliceBound, TheWorstMacroblocksKeepToTheBound) {
  compParams params;
  for (const bool cabac : {false, true}) {
    params.entropyCodingMode = cabac;
    const AffineBound bytes = SliceNalUnitBytesBound(params);
    int64_t most_bits = 0;
    uint64_t most_bins = 0;
    for (const WorstCase& c : kWorstCases) {
      SCOPED_TRACE(testing::Message() << (cabac ? "CABAC " : "CAVLC ") << c.mbType);
      constexpr int kCount = 30;
      const WorstSlice slice = WriteWorstSlice(c, cabac, kCount);
      EXPECT_LE(static_cast<uint64_t>(slice.bytes), bytes.For(kCount));
      most_bits = std::max(most_bits, slice.firstMbBits);
      most_bins = std::max(most_bins, slice.firstMbBins);
    }
    if (cabac) {
      EXPECT_LE(most_bins, CabacSliceBinsBound().perMb);
      // The bound takes the longest mb_type and sub_mb_type of B slices, 1 bin above B_8x8's and
      // its bi-predicted 4x4 blocks', and the terminating bins of Intra_16x16.
      EXPECT_LE(CabacSliceBinsBound().perMb - most_bins, 1 + 4 + 1);
    } else {
      EXPECT_LE(most_bits, MaxCavlcMbBits());
      // The longest coeff_token of 16 levels belongs to nC below 2, while blocks next to full ones
      // have nC above 8, whose code is 10 bits shorter.
      EXPECT_LE(MaxCavlcMbBits() - most_bits, 10 * (kLumaBlocks + 2 * kChromaBlocks));
    }
  }
}

// ------------------------------------------------------------------------------------------------
// Whole pictures.

TEST(SliceBound, PicturesThatCostMostKeepToTheBound) {
  constexpr int kWidth = 64, kHeight = 64, kPictures = 5;
  const struct {
    const char* name;
    Clip clip;
  } sources[] = {
      {"flat blocks", MakeFlatBlockClip(kWidth, kHeight, kPictures, 1)},
      {"noise", MakeClip(Scene::kNoise, kWidth, kHeight, kPictures)},
      {"noise of 0 and 255", MakeClip(Scene::kNoiseOf0And255, kWidth, kHeight, kPictures)}};
  // Forced inter, every macroblock of the P and B pictures carries motion; temporal direct vectors
  // scale up the vectors that later ones are predicted from.
  const struct {
    const char* types;
    bool forceInter;
  } codings[] = {{"I", false}, {"IBPBP", false}, {"IBPBP", true}};
  for (const auto& source : sources) {
    for (const auto& coding : codings) {
      for (const bool cabac : {false, true}) {
        for (const int slices : {1, 4}) {
          SCOPED_TRACE(testing::Message()
                       << source.name << ", " << coding.types << (coding.forceInter ? " inter" : "")
                       << (cabac ? ", CABAC, " : ", CAVLC, ") << slices);
          EncodeJob job(source.clip, coding.types);
          job.params.SetAllQps(0);
          job.params.entropyCodingMode = cabac;
          job.params.slices = job.params.numberOfThreads = slices;
          job.params.numberOfActiveRefIdx = 4;
          job.params.mvr = 32;
          job.params.forceInterInP = job.params.forceInterInB = coding.forceInter;
          job.params.direct_spatial_mv_pred_flag = !coding.forceInter;
          const AffineBound bytes = SliceNalUnitBytesBound(job.params);
          for (const EncodedPicture& picture : Encode(job).pictures) {
            ASSERT_EQ(std::ssize(picture.slices), slices);
            for (const EncodedSlice& slice : picture.slices) {
              EXPECT_LE(slice.unitBytes, bytes.For(slice.mbCount));
              EXPECT_LE(slice.cabacBins, MaxCabacSliceBins(slice.mbCount));
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace jvt::test
