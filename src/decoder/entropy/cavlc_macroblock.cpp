// The macroblock layer in CAVLC. A value out of range fails the reader and reads as 0, so that the
// parse can run to its end and be judged there.
#include "core/entropy/cavlc_codes.h"
#include "core/entropy/mb_syntax.h"
#include "decoder/entropy/macroblock_parser.h"
#include "decoder/entropy/macroblock_steps.h"
#include "decoder/entropy/residual_parser.h"

namespace jvt {
namespace {

// The comparison is unsigned, so that a huge code cannot turn negative and pass. `max` must not be
// negative.
[[gnu::always_inline]] inline int ReadUeUpTo(BitReader& reader, int max) {
  const uint32_t value = reader.ReadUe();
  if (value <= static_cast<uint32_t>(max)) [[likely]]
    return static_cast<int>(value);
  reader.Fail();
  return 0;
}

[[gnu::always_inline]] inline int ReadSeWithin(BitReader& reader, int min, int max) {
  const int32_t value = reader.ReadSe();
  if (value >= min && value <= max) [[likely]]
    return value;
  reader.Fail();
  return 0;
}

int ReadMbTypeCavlc(BitReader& reader, SliceType slice_type) {
  return ReadUeUpTo(reader, FirstIntraMbType(slice_type) + kMbIPcm);
}

void ReadSubMbTypesCavlc(BitReader& reader, MbTypeInfo& type) {
  const int count = type.mbClass == MbClass::kP ? kPSubMbTypeCount : kBSubMbTypeCount;
  for (uint8_t& sub_mb_type : type.sub_mb_type) sub_mb_type = ReadUeUpTo(reader, count - 1);
}

void ReadIntra4x4Modes(BitReader& reader, MbPredInfo& pred) {
  constexpr int kBlocksPerWindow = 8;  // Each takes four bits at most.
  for (int first = 0; first < kLumaBlocks; first += kBlocksPerWindow) {
    // Eight blocks take at most 32 bits, so one window serves them all, and the shift by `used`
    // stays at 28 or below.
    const uint32_t window = reader.Window();
    int used = 0;
    for (int block = first; block < first + kBlocksPerWindow; ++block) {
      // The next four bits: the flag, then the remainder. After a flag of 1 the other three
      // already belong to the next block, so the stored remainder means nothing. From 10101, the
      // first block takes the 1, and the second reads 0101 as flag 0 and remainder 5.
      const uint32_t bits = window << used >> (31 - kRemIntraModeBits);
      const int predicted = static_cast<int>(bits >> kRemIntraModeBits);
      pred.prev_intra4x4_pred_mode_flag[block] = predicted;
      pred.rem_intra4x4_pred_mode[block] = bits & ((1 << kRemIntraModeBits) - 1);
      used += 1 + kRemIntraModeBits * (1 - predicted);
    }
    reader.SkipBits(used);
  }
}

// se(v) of a codeNum below 2^31, as ReadSe gives it.
constexpr int SignedOfCodeNum(uint32_t code) {
  // Code 3 gives 2 and code 4 gives -2.
  const int magnitude = static_cast<int>((code >> 1) + (code & 1));
  return (code & 1) != 0 ? magnitude : -magnitude;
}

// mvd_lX[][][0] and [1]. Both codes come from one window when each has at most kShortZeros leading
// zeros, as they nearly always do: they then take no more than the window's 57 valid bits, and
// their values lie within 16 bits.
[[gnu::always_inline]] inline MotionVector ReadMvdCavlc(BitReader& reader) {
  constexpr int kShortZeros = 13;
  // Caps the count at 14 zeros, one more than the short path takes, and keeps __builtin_clzll from
  // getting 0, for which it is undefined.
  constexpr uint64_t kStopper = uint64_t{1} << (63 - kShortZeros - 1);
  const uint64_t window = reader.Window64();
  const int zeros_x = __builtin_clzll(window | kStopper);
  const int length_x = 2 * zeros_x + 1;
  const uint64_t rest = window << length_x;
  const int zeros_y = __builtin_clzll(rest | kStopper);
  if (zeros_x <= kShortZeros && zeros_y <= kShortZeros) [[likely]] {
    const int length_y = 2 * zeros_y + 1;
    reader.SkipBits(length_x + length_y);
    // The bits 00101 have two leading zeros and so a length of 5. Their value 5 less 1 is code 4,
    // a difference of -2.
    const auto code_x = static_cast<uint32_t>(window >> (64 - length_x)) - 1;
    const auto code_y = static_cast<uint32_t>(rest >> (64 - length_y)) - 1;
    return MakeMv(SignedOfCodeNum(code_x), SignedOfCodeNum(code_y));
  }
  // Nothing has been skipped yet, so both codes are read again from the start, this time with a
  // range check. Separate statements keep x before y.
  const int x = ReadSeWithin(reader, INT16_MIN, INT16_MAX);
  return MakeMv(x, ReadSeWithin(reader, INT16_MIN, INT16_MAX));
}

// What mb_pred and sub_mb_pred share: all reference indices, then all vector differences.
void ReadMotion(BitReader& shared_reader, MbContext& context) {
  // The work is done on a local copy, which must be assigned back at the end, or the caller would
  // read the same bits again.
  BitReader reader = shared_reader;
  ForEachRefIdx(context, [&](int list, PartitionRect, std::span<MotionRecord> records) {
    const int max = context.num_ref_idx_active_minus1[list];
    // With two references the index is a single inverted bit: 1 means index 0, and 0 means index
    // 1.
    const int ref_idx = max == 1 ? !reader.ReadFlag() : ReadUeUpTo(reader, max);
    for (MotionRecord& record : records) record.refIdx[list] = ref_idx;
  });
  ForEachMvd(context, [&](int, PartitionRect, MotionVector* mvd) {
    // A null pointer means that the stream has no difference for this partition, so no bits are
    // taken.
    if (mvd) *mvd = ReadMvdCavlc(reader);
  });
  shared_reader = reader;
}

void ReadMbPredCavlc(BitReader& reader, MbContext& context) {
  MbPredInfo& pred = *context.predInfo;
  // Direct prediction matches neither branch and reads nothing.
  if (IsIntra(pred.predKind)) {
    if (pred.predKind == PredMode::kIntraNxN) ReadIntra4x4Modes(reader, pred);
    pred.intra_chroma_pred_mode = ReadUeUpTo(reader, kMaxIntraChromaPredMode);
  } else if (pred.predKind != PredMode::kDirect) {
    ReadMotion(reader, context);
  }
}

void ReadSubMbPredCavlc(BitReader& reader, MbContext& context) {
  ReadSubMbTypesCavlc(reader, *context.typeInfo);
  // Has to stand between the two reads: it needs the types just read, and ReadMotion walks the
  // partitions that result from them.
  ExpandSubMbTypes(context.direct_8x8_inference_flag, *context.typeInfo, *context.predInfo);
  ReadMotion(reader, context);
}

int ReadCodedBlockPatternCavlc(BitReader& reader, const MbTypeInfo& type) {
  const int code = ReadUeUpTo(reader, kCodedBlockPatterns - 1);
  // The same code stands for different patterns in intra and inter macroblocks. A rejected code
  // reads as 0, so the table index stays in range.
  return IsIntra(type.mbClass) ? kIntraPatternOfCode[code] : kInterPatternOfCode[code];
}

int ReadMbQpDeltaCavlc(BitReader& reader) {
  return ReadSeWithin(reader, kMinMbQpDelta, kMaxMbQpDelta);
}

void ReadPredictionAndResidual(BitReader& reader, MbContext& context) {
  MbTypeInfo& type = *context.typeInfo;
  if (type.HasSubMbTypes()) {
    ReadSubMbPredCavlc(reader, context);
  } else {
    ReadMbPredCavlc(reader, context);
  }
  // An Intra16x16 type carries its pattern within mb_type, so none is read for it.
  SplitCodedBlockPattern(type.IsIntra16x16() ? 0 : ReadCodedBlockPatternCavlc(reader, type), type);
  // Without a residual the stream has no mb_qp_delta either.
  if (!HasResidual(type)) return;
  type.mb_qp_delta = ReadMbQpDeltaCavlc(reader);
  ReadMbResidualCavlc(reader, context);
}

}  // namespace

Result ParseMacroblockCavlc(BitReader& reader, MbContext& context) {
  StartMacroblock(ReadMbTypeCavlc(reader, context.sliceType), context);
  if (context.typeInfo->IsPcm()) {
    ReadPcmSamples(reader, context);
  } else {
    ReadPredictionAndResidual(reader, context);
  }
  // The one check for the whole macroblock, made after the parse has run to its end with zeros in
  // the place of rejected values.
  return reader.PassedStopBit() ? Result::kBadData : Result::kOk;
}

}  // namespace jvt
