// The writers against the parsers. That the parsers, and with them the shared tables and context
// rules, agree with the standard is shown by the decoder's stream tests.
#include <gmock/gmock.h>

#include "core/entropy/cabac_selection.h"
#include "decoder/entropy/macroblock_parser.h"
#include "encoder/entropy/cabac_bin_writer.h"
#include "encoder/entropy/macroblock_writer.h"
#include "encoder/entropy/residual_writer.h"
#include "entropy/bit_strings.h"
#include "entropy/mb_scene.h"

namespace jvt::test {
namespace {

using enum SliceType;
using Bytes = std::vector<uint8_t>;

constexpr int kSliceQp = 30;
// Under CAVLC the limits of the P slices give the three forms of ref_idx: absent at 0, one
// inverted bit at 1, ue(v) at 15. MbScene sets direct_8x8_inference_flag for an even first limit,
// so the B slices run both with and without it.
constexpr SliceSetup kSetups[] = {{kI, false},          {kI, true},          {kP, false, {0, 0}},
                                  {kP, true, {0, 0}},   {kP, false, {1, 0}}, {kP, true, {1, 0}},
                                  {kP, false, {15, 0}}, {kP, true, {15, 0}}, {kB, false, {0, 1}},
                                  {kB, true, {0, 1}},   {kB, false, {5, 2}}, {kB, true, {5, 2}}};

// Every syntax element of a macroblock.
std::vector<int> Elements(const MbContext& context) {
  const MbTypeInfo& type = *context.typeInfo;
  const MbPredInfo& pred = *context.predInfo;
  std::vector<int> all = {static_cast<int>(type.mbClass)};
  if (IsSkip(type.mbClass)) return all;
  // CABAC has no bin string for kMbP8x8Ref0, so a macroblock of that type is listed as kMbP8x8,
  // the type the parser can come back with.
  const bool as_p8x8 = context.entropy_coding_mode_flag && type.mb_type == kMbP8x8Ref0 &&
                       type.mbClass == MbClass::kP;
  all.insert(all.end(),
             {as_p8x8 ? kMbP8x8 : type.mb_type, CodedBlockPatternOf(type), type.mb_qp_delta});
  if (type.HasSubMbTypes()) all.insert(all.end(), type.sub_mb_type.begin(), type.sub_mb_type.end());
  if (IsIntra(type.mbClass)) all.push_back(pred.intra_chroma_pred_mode);
  for (int block = 0; block < kLumaBlocks && type.IsIntraNxN(); ++block) {
    // With the flag set, the remaining mode is not coded and the maker's random value for it
    // cannot come back, so -1 takes its place on both sides.
    all.push_back(pred.prev_intra4x4_pred_mode_flag[block] ? -1
                                                           : pred.rem_intra4x4_pred_mode[block]);
  }
  for (const MotionRecord& record : std::span(pred.records).first(pred.recordCount)) {
    for (const int list : {0, 1}) {
      all.insert(all.end(), {record.refIdx[list], record.mv[list].x, record.mv[list].y});
    }
  }
  // The counts pick the coeff_token tables of later macroblocks. Comparing them catches a wrong
  // one here, ahead of the macroblock that would be misread because of it.
  MbNeighbourInfo& counts = *context.nbCur;
  all.insert(all.end(), counts.totalCoeff.begin(), counts.totalCoeff.end());
  ForEachResidualBlock(context, [&](auto block, const int16_t* levels) {
    const auto coded = block.CodedLevels(levels);
    all.insert(all.end(), coded.begin(), coded.end());
    return static_cast<int>(coded.size() - std::count(coded.begin(), coded.end(), 0));
  });
  return all;
}

// With CAVLC a skipped macroblock leaves no trace here: its run is the slice loop's business.
class SliceWriter {
 public:
  explicit SliceWriter(const SliceSetup& setup) : scene(setup) {
    writer_.WriteBits(0b101, 3);  // A header that ends within a byte.
    if (setup.cabac) CabacStartEncoder(cabac_, writer_);
    // The index 1 and the QP have to match those in SliceParser, or the two sides would start from
    // different context states.
    CabacInitContexts(cabac_.contexts, setup.type, 1, kSliceQp);
  }

  // Tries another macroblock in the same records first, as the mode decision does.
  void Write(Macroblock& mb, const Macroblock& trial) {
    // The end-of-slice flag of the macroblock before is written only now, when it is known that
    // another follows. The first call has none to write.
    if (scene.context.entropy_coding_mode_flag && started_) CabacWriteEndOfSlice(cabac_, false);
    started_ = true;
    scene.Enter(mb);
    // Enter has tied the context to the parts of `mb`, so the trial is swapped into that same
    // object, and the chosen macroblock is put back into it afterwards.
    const Macroblock chosen = std::exchange(mb, trial);
    const BitWriter saved_writer = writer_;
    // Restoring the writer alone would not undo the trial: the arithmetic coder has its own
    // interval and bits held back, and its contexts have adapted.
    const CabacEncoder saved_cabac = cabac_;
    WriteCurrent();
    writer_ = saved_writer;
    cabac_ = saved_cabac;
    mb = chosen;
    // For a skipped macroblock WriteCurrent returns before WriteMacroblock, so what a coded trial
    // left in the neighbour record is cleared here. Later macroblocks would otherwise take it for
    // this one's.
    if (IsSkip(mb.type.mbClass)) InitMbNeighbourInfo(false, *scene.context.nbCur);
    WriteCurrent();
  }

  Bytes Finish() {
    if (scene.context.entropy_coding_mode_flag) {
      CabacWriteEndOfSlice(cabac_, true);
      CabacFlush(cabac_);
    }
    // CabacFlush leaves out the stop bit, so this call adds it for both coders.
    WriteTrailingBits(writer_);
    EXPECT_FALSE(writer_.Overflowed());
    return {writer_.Bytes().begin(), writer_.Bytes().end()};
  }

  MbScene scene;

 private:
  void WriteCurrent() {
    MbContext& context = scene.context;
    const bool skipped = IsSkip(context.typeInfo->mbClass);
    if (context.entropy_coding_mode_flag && context.sliceType != kI) {
      CabacWriteSkipFlag(cabac_, context, skipped);
    }
    if (skipped) return;
    int residual_bits = -1;
    EXPECT_EQ(WriteMacroblock(context, writer_, cabac_, residual_bits), Result::kOk);
    if (!context.entropy_coding_mode_flag) {
      EXPECT_EQ(residual_bits > 0, HasResidual(*context.typeInfo));
    }
  }

  Bytes buffer_ = Bytes(1 << 20);
  BitWriter writer_{buffer_};
  CabacEncoder cabac_;
  bool started_ = false;
};

class SliceParser {
 public:
  SliceParser(const SliceSetup& setup, Bytes rbsp) : scene(setup), rbsp_(std::move(rbsp)) {
    reader_.SkipBits(3);
    if (setup.cabac) CabacStartDecoder(cabac_, reader_);
    CabacInitContexts(cabac_.contexts, setup.type, 1, kSliceQp);
  }

  // The parser does not read CAVLC skip runs here, so the caller has to say when the macroblock
  // lies in one. Under CABAC the flag is in the data and `in_skip_run` is ignored.
  Result Parse(bool in_skip_run = false) {
    MbContext& context = scene.context;
    scene.Enter(mb);
    const bool skipped = context.entropy_coding_mode_flag
                             ? context.sliceType != kI && CabacReadSkipFlag(cabac_, context)
                             : in_skip_run;
    if (!skipped) return ParseMacroblock(reader_, cabac_, context);
    SetSkipMbPrediction(context);
    return Result::kOk;
  }

  // Under CABAC this decodes the end-of-slice bin and so moves on in the data: call it exactly
  // once after each macroblock and before the next Parse. With CAVLC it only looks ahead.
  bool AtEnd() {
    return scene.context.entropy_coding_mode_flag ? CabacReadEndOfSlice(cabac_)
                                                  : !reader_.MoreRbspData();
  }

  MbScene scene;
  Macroblock mb;

 private:
  const Bytes rbsp_;  // Of its exact size, so that the sanitizer sees a read beyond it.
  BitReader reader_{rbsp_};
  CabacDecoder cabac_;
};

Bytes SliceOf(const SliceSetup& setup, Macroblock mb) {
  SliceWriter writer(setup);
  writer.Write(mb, Macroblock(mb));
  return writer.Finish();
}

TEST(MacroblockLayer, RandomSlicesAreParsedAsTheyWereWritten) {
  for (uint32_t seed = 0; const SliceSetup& setup : kSetups) {
    SliceWriter writer(setup);
    MbMaker maker(writer.scene.context, ++seed);
    std::vector<std::vector<int>> written;
    // The slice must not end with a skipped macroblock. With CAVLC that leaves no bits, so AtEnd
    // would already be true at the macroblock before it, and the comparison with the last index
    // would fail.
    for (Macroblock mb; written.size() < 600 || IsSkip(mb.type.mbClass);) {
      mb = maker.Next();
      writer.Write(mb, maker.Next());
      written.push_back(Elements(writer.scene.context));
    }

    SliceParser parser(setup, writer.Finish());
    for (size_t i = 0; i < written.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", macroblock " << i);
      ASSERT_EQ(parser.Parse(written[i].size() == 1), Result::kOk);
      ASSERT_EQ(Elements(parser.scene.context), written[i]);
      ASSERT_EQ(parser.AtEnd(), i + 1 == written.size());
    }
  }
}

TEST(MacroblockLayer, TypesThatCannotBeWrittenAreRefused) {
  // I_PCM is refused although the parser reads it. The P and B classes are put into slices that
  // cannot hold them, and the last type is one past the end of the P types.
  const struct {
    SliceType slice;
    MbClass mbClass;
    uint8_t type;
  } cases[] = {{kP, MbClass::kIntra, kMbIPcm},
               {kSI, MbClass::kIntra, kMbINxN},
               {kI, MbClass::kP, 0},
               {kP, MbClass::kB, 1},
               {kP, MbClass::kP, kPMbTypeCount}};
  for (const auto& c : cases) {
    MbScene scene({c.slice, false});
    Macroblock mb{.type = {.mbClass = c.mbClass, .mbTypeInClass = c.type}};
    scene.Enter(mb);
    BitWriter counter;
    CabacEncoder cabac;
    int residual_bits = 0;
    EXPECT_EQ(WriteMacroblock(scene.context, counter, cabac, residual_bits), Result::kUnsupported);
  }
}

// Each bad macroblock has a good twin at the end of the range, and is followed by ample data.
TEST(MacroblockLayer, CavlcValuesOutOfRangeFail) {
  const struct {
    const char* what;
    SliceType slice;
    // `before` holds the elements ahead of the tested one. For mvd the good code is number 65536,
    // which maps to -32768, and the bad one 65535, which maps to 32768 and no longer fits in 16
    // bits. For mb_qp_delta, 52 maps to -26 and 51 to 26.
    std::string before, good, bad;
  } cases[] = {
      {"mb_type", kI, "", "000011001", "000011011"},
      {"mb_type", kB, "", "00000110000", "00000110010"},
      {"sub_mb_type", kP, "00100", "00100", "00101"},
      {"sub_mb_type", kB, "000010111", "0001101", "0001110"},
      {"intra_chroma_pred_mode", kI, "010", "00100", "00101"},
      {"ref_idx", kP, "1", "011", "00100"},
      {"mvd", kP, "1 1", "0000000000000000 10000000000000001",
       "0000000000000000 10000000000000000"},
      {"coded_block_pattern", kP, "1 1 1 1", "00000110000", "00000110001"},
      {"mb_qp_delta", kI, "010 1", "00000110101", "00000110100"},
      {"coeff_token", kI, "010 1 1", "01", "0000000000000000"},
      {"total_zeros", kI, "010 1 1 01 0", "000000001", "000000000"},
      {"TotalCoeff of an AC block", kI, "0001110 1 1 1", "01", "0000000000001000"},
      {"total_zeros of an AC block", kI, "0001110 1 1 1 01 0", "000000010", "000000001"},
      {"run_before", kI, "010 1 1 001 00 0011", "0001", "00001"},
  };
  for (const auto& c : cases) {
    const auto parse = [&](const std::string& value) {
      // The limit of 2 makes 3 the first bad ref_idx. A single one is the ue(v) code of 0 and,
      // with few coefficients nearby, the coeff_token of an empty block, so the ones behind the
      // value complete a good macroblock.
      return SliceParser({c.slice, false, {2, 0}},
                         RbspOf("101" + c.before + value + std::string(400, '1')))
          .Parse();
    };
    EXPECT_EQ(parse(c.good), Result::kOk) << c.what;
    EXPECT_EQ(parse(c.bad), Result::kBadData) << c.what;
  }
}

TEST(MacroblockLayer, CabacValuesOutOfRangeFail) {
  const struct {
    int refIdx, qpDelta;
    Result result;
  } cases[] = {{2, 25, Result::kOk},      {2, -26, Result::kOk},      {3, 0, Result::kBadData},
               {0, 26, Result::kBadData}, {0, -27, Result::kBadData}, {200, 127, Result::kBadData}};
  const SliceSetup setup = {kP, true, {2, 0}};
  for (const auto& c : cases) {
    // mb_qp_delta is coded only where there may be a residual, hence the luma pattern of 1
    // although the levels are zero.
    Macroblock mb{.type = {.mbClass = MbClass::kP, .CodedBlockPatternLuma = 1}};
    SetMbPrediction(false, mb.type, mb.pred);
    mb.pred.records[0].refIdx[0] = c.refIdx;
    mb.type.mb_qp_delta = c.qpDelta;
    EXPECT_EQ(SliceParser(setup, SliceOf(setup, mb)).Parse(), c.result)
        << c.refIdx << " " << c.qpDelta;
  }
}

TEST(MacroblockLayer, DataThatEndsWithinAMacroblockFails) {
  for (const bool cabac : {false, true}) {
    const SliceSetup setup = {kI, cabac};
    const MbScene scene(setup);
    MbMaker maker(scene.context, 1);
    Bytes whole;
    while (whole.size() < 100) whole = SliceOf(setup, maker.Next());
    ASSERT_EQ(SliceParser(setup, whole).Parse(), Result::kOk);
    // The cuts go from no data at all to three bytes short. The last two bytes may hold no more
    // than the end of the slice, which Parse does not need to finish the macroblock.
    for (size_t size = 0; size + 2 < whole.size(); ++size) {
      const Bytes cut(whole.begin(), whole.begin() + size);
      EXPECT_EQ(SliceParser(setup, cut).Parse(), Result::kBadData) << cabac << " " << size;
    }
  }
  const auto parse_pcm = [](size_t samples) {
    // Three header bits, nine of mb_type and four of alignment make 16, so the samples start on a
    // byte. A macroblock has 256 luma and 2 * 64 chroma samples, 384 in all. With 383, the byte
    // that holds the stop bit must not pass for the last sample.
    return SliceParser({kI, false}, RbspOf("101 000011010 0000" + std::string(8 * samples, '0')))
        .Parse();
  };
  EXPECT_EQ(parse_pcm(384), Result::kOk);
  EXPECT_EQ(parse_pcm(383), Result::kBadData);
}

TEST(MacroblockLayer, CabacValuesAreBoundedTo16Bits) {
  for (const int magnitude : {32767, 32768, 70000}) {
    const std::string digits = WrittenDigits([&](BitWriter& writer) {
      CabacEncoder encoder;
      writer.WriteBits(0b101, 3);
      CabacStartEncoder(encoder, writer);
      CabacInitContexts(encoder.contexts, kP, 1, kSliceQp);
      // No writer takes such a value, so a P_L0_16x16 macroblock is spelt out up to its mvd.
      {
        CabacBinWriter bins(encoder);
        bins.Write(false, context::kSkipP);
        for (int bin = 0; bin < 3; ++bin) bins.Write(false, context::kMbTypeP + bin);
        bins.Write(true, context::kMvd);
        // With the bin before the loop, the prefix is kMvdPrefixLimit ones and no closing zero, so
        // the rest of the magnitude follows as an Exp-Golomb suffix.
        for (int bin = 1; bin < kMvdPrefixLimit; ++bin) bins.Write(true, MvdTailContext(0, bin));
        bins.CabacWriteExpGolombBypass(magnitude - kMvdPrefixLimit, kMvdSuffixOrder);
        bins.WriteSign(1);
        bins.Write(false, context::kMvd + context::kMvdStride);
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
          // The macroblock has no neighbours in its slice. Within it, an empty quadrant to the
          // left adds 1 to the context and an empty one above adds 2, so the four zeros use
          // offsets 0, 1, 2 and 3, the quadrant's own number.
          bins.Write(false, context::kLumaPattern + quadrant);
        }
        bins.Write(false, context::kChromaPattern);
      }
      CabacWriteEndOfSlice(encoder, true);
      CabacFlush(encoder);
    });
    // The bound is on the magnitude: 32768 is refused here with its sign bin set, whereas the
    // CAVLC test accepts -32768.
    EXPECT_EQ(SliceParser({kP, true}, RbspOf(digits)).Parse(),
              magnitude <= INT16_MAX ? Result::kOk : Result::kBadData);
  }
}

// Long runs of equal bits reach the bounds of the unary and the Exp-Golomb binarisations.
TEST(MacroblockLayer, NoiseEndsInFailureOrInValuesWithinRange) {
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    const SliceSetup& setup = kSetups[round % std::size(kSetups)];
    Bytes noise(1 + random() % 500);
    // About half of the draws lie beyond the end, which leaves plain noise without a run.
    const size_t run_start = random() % (2 * noise.size());
    const uint8_t run_byte = random() % 2 ? 0xFF : 0;
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = i < run_start ? random() : run_byte;

    SliceParser parser(setup, noise);
    for (int count = 0; count < 50 && parser.Parse() == Result::kOk && !parser.AtEnd(); ++count) {
      const Macroblock& mb = parser.mb;
      ASSERT_LE(mb.pred.intra_chroma_pred_mode, 3);
      ASSERT_THAT(mb.type.mb_qp_delta, testing::AllOf(testing::Ge(-26), testing::Le(25)));
      for (const MotionRecord& record : std::span(mb.pred.records).first(mb.pred.recordCount)) {
        for (const int list : {0, 1}) {
          // The index is bounded only for a list that the record uses.
          ASSERT_TRUE(!UsesList(record.predMode, list) ||
                      record.refIdx[list] <= setup.maxRefIdx[list]);
        }
      }
    }
  }
}

TEST(ResidualBlock, CavlcBlocksHaveTheirKnownCodesAndEstimates) {
  const struct {
    std::vector<int16_t> levels;
    size_t size;
    const char* code;
    // The estimate may differ from the length of the code: {5, 100} is written in 44 bits and
    // estimated at 45, the chroma DC block is written in 5 and estimated at 6.
    int estimate;
  } cases[] = {
      {{}, 16, "1", 1},
      {{1}, 16, "01 0 1", 4},
      // total_zeros includes the zero before the first level.
      {{0, 3, 0, 1, -1, -1, 0, 1}, 16, "0000100 011 1 0010 111 10 1 1 01", 24},
      // After 100, suffixLength is 2 and no more; the estimate has it at 1.
      {{5, 100}, 15, "00000111 0000000000000001 000010100110 001 00 111", 45},
      {{-9}, 16, "000101 000000000000001 0001 1", 26},
      // The estimate takes the token from the luma table.
      {{0, 0, -1, 0}, 4, "1 1 001", 6},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> levels = c.levels;
    levels.resize(c.size);
    const auto table = c.size == 4 ? CoeffTokenClass::kChromaDc : CoeffTokenClass::kBelow2;
    EXPECT_EQ(
        WrittenDigits([&](BitWriter& writer) { WriteResidualBlockCavlc(writer, table, levels); }),
        Digits(c.code));
    EXPECT_EQ(EstimateBlockBitsCavlc(levels), c.estimate) << c.code;
  }
}

TEST(ResidualBlock, CabacTrialsOfSingleBlocksCostWhatTheMacroblockDoes) {
  MbScene scene({kI, true});
  Macroblock mb = MbMaker(scene.context, 5).Next();
  mb.type = {.CodedBlockPatternLuma = 15};
  for (const int empty : {0, 3, 9}) std::fill_n(mb.levels.luma[empty], kBlockCoeffs, 0);
  scene.Enter(mb);
  BitWriter counter;
  CabacEncoder whole;
  CabacStartEncoder(whole, counter);
  CabacInitContexts(whole.contexts, kI, 0, kSliceQp);
  BitWriter block_counter;
  CabacEncoder by_block = whole;
  // The copied encoder still points to `counter`, so it needs a writer of its own for its bits to
  // be counted apart.
  by_block.output.writer = &block_counter;
  const int bits = WriteMbResidualCabac(whole, scene.context);
  const MbNeighbourInfo expected = *scene.context.nbCur;

  // The pass over the whole macroblock has left its marks in the current record. The pass by
  // blocks has to start without them, or it would choose other contexts.
  scene.context.nbCur->cabac = {};
  for (int block = 0; block < kLumaBlocks; ++block) {
    BitWriter scratch;
    // The rejected trial has its own encoder and writer but shares the neighbour record in
    // scene.context. The real write of the same block must replace what the trial left there, or
    // the blocks after it would be coded with other contexts.
    CabacEncoder rejected = by_block;
    rejected.output.writer = &scratch;
    WriteResidualBlockCabac(rejected, scene.context, block, std::array<int16_t, kBlockCoeffs>{7});
    EXPECT_EQ(WriteResidualBlockCabac(by_block, scene.context, block, mb.levels.luma[block]),
              expected.totalCoeff[block]);
  }
  EXPECT_EQ(CabacBitsWritten(by_block), static_cast<size_t>(bits));
  EXPECT_EQ(by_block.contexts, whole.contexts);
}

}  // namespace
}  // namespace jvt::test
