// The macroblock layer in CABAC.
#include <cstdlib>

#include "core/entropy/cabac_selection.h"
#include "core/entropy/cavlc_codes.h"
#include "encoder/entropy/cabac_bin_writer.h"
#include "encoder/entropy/macroblock_writer.h"
#include "encoder/entropy/residual_writer.h"

namespace jvt {
namespace {

// Table 9-37. The last string is the prefix of the intra types.
constexpr VlcCode kBMbTypeBins[kBMbTypeCount + 1] = {
    "0",       "100",     "101",     "110000",  "110001",  "110010",  "110011",  "110100",
    "110101",  "110110",  "110111",  "111110",  "1110000", "1110001", "1110010", "1110011",
    "1110100", "1110101", "1110110", "1110111", "1111000", "1111001", "111111",  "111101"};

// Table 9-38.
constexpr VlcCode kBSubMbTypeBins[kBSubMbTypeCount] = {
    "0",      "100",    "101",    "11000",  "11001", "11010", "11011",
    "111000", "111001", "111010", "111011", "11110", "11111"};

// Both kinds of B type take their models alike. `tail` is the first of three: for bin 1, for bin 2
// after a 1, and for all other bins.
void WriteBTypeBins(CabacEncoder& encoder, VlcCode string, int first, int tail) {
  CabacBinWriter bins(encoder);
  int context = first;
  for (int index = 0; index < string.length; ++index) {
    const bool bin = bins.Write(string.bits >> (string.length - 1 - index) & 1, context);
    // This picks the model for the next bin. The string 101 takes `first`, `tail` and `tail + 2`;
    // 110000 takes `first`, `tail`, `tail + 1` and then `tail + 2` to its end.
    context = index == 0 ? tail : tail + (index == 1 && bin ? 1 : 2);
  }
}

// The first bin is 1 for an intra type, whose own bins WriteIntraMbType adds. After a 0, 16x16
// gives 00, 8x8 gives 01, 8x16 gives 10 and 16x8 gives 11, with the last bin's model chosen by the
// one before it.
void WritePMbTypePrefix(CabacEncoder& encoder, int mb_type) {
  CabacBinWriter bins(encoder);
  if (bins.Write(mb_type >= kPMbTypeCount, context::kMbTypeP)) return;
  const bool halves = bins.Write(mb_type == kMbP16x8 || mb_type == kMbP8x16, context::kMbTypeP + 1);
  bins.Write(halves ? mb_type == kMbP16x8 : mb_type != kMbP16x16, context::kMbTypeP + 2 + halves);
}

void WriteIntraMbType(CabacEncoder& encoder, MbTypeInfo type, SliceType slice_type, int first) {
  CabacEncodeDecision(encoder, !type.IsIntraNxN(), first);
  if (type.IsIntraNxN()) return;
  CabacEncodeTerminate(encoder, false);  // Not I_PCM.

  // `type` is this function's own copy, so what is set in it here does not reach the macroblock.
  SplitCodedBlockPattern(0, type);
  const Intra16x16TypeContexts contexts = Intra16x16TypeContextsOf(slice_type);
  CabacBinWriter bins(encoder);
  // One bin is enough, because an Intra16x16 luma pattern codes either all four quadrants or none.
  bins.Write(type.CodedBlockPatternLuma != 0, contexts.lumaPattern);
  if (bins.Write(type.CodedBlockPatternChroma != 0, contexts.chromaPattern)) {
    bins.Write(type.CodedBlockPatternChroma == kChromaPatternAc, contexts.chromaAcPattern);
  }
  bins.Write(type.Intra16x16PredMode() >> 1, contexts.modeHigh);
  bins.Write(type.Intra16x16PredMode() & 1, contexts.modeLow);
}

void CabacWriteMbType(CabacEncoder& encoder, const CabacNeighbourSet& around,
                      const MbTypeInfo& type, SliceType slice_type) {
  around.current.mb_type = type.mb_type;
  if (IsIntraSlice(slice_type)) {
    return WriteIntraMbType(encoder, type, slice_type, MbTypeContext(around, slice_type));
  }
  if (slice_type == SliceType::kB) {
    // Intra types are numbered from kBMbTypeCount up, so the minimum sends them all to the last
    // string, the intra prefix, and keeps the index inside the table.
    WriteBTypeBins(encoder, kBMbTypeBins[std::min<int>(type.mb_type, kBMbTypeCount)],
                   MbTypeContext(around, slice_type), context::kMbTypeBTail);
  } else {
    WritePMbTypePrefix(encoder, type.mb_type);
  }
  // In P and B slices the bins so far only say that the type is intra; which one it is follows
  // here.
  if (IsIntra(type.mbClass)) {
    WriteIntraMbType(encoder, type, slice_type, IntraSuffixContext(slice_type));
  }
}

void CabacWriteSubMbType(CabacEncoder& encoder, MbClass mb_class, int sub_mb_type) {
  if (mb_class == MbClass::kB) {
    return WriteBTypeBins(encoder, kBSubMbTypeBins[sub_mb_type], context::kSubMbTypeB,
                          context::kSubMbTypeB + 1);
  }
  CabacBinWriter bins(encoder);
  // Types 0 to 3 become 1, 00, 011 and 010.
  if (bins.Write(sub_mb_type == 0, context::kSubMbTypeP)) return;
  if (!bins.Write(sub_mb_type > 1, context::kSubMbTypePTail)) return;
  bins.Write(sub_mb_type == 2, context::kSubMbTypePTail + 1);
}

void CabacWriteIntraChromaPredMode(CabacEncoder& encoder, const CabacNeighbourSet& around,
                                   int mode) {
  const int first = ChromaModeContext(around);
  CabacBinWriter(encoder).CabacWriteTruncatedUnary(mode, kMaxIntraChromaPredMode, [=](int bin) {
    return bin == 0 ? first : context::kChromaModeTail;
  });
  around.current.intra_chroma_pred_mode = mode;
}

void CabacWriteRefIdx(CabacEncoder& encoder, const CabacNeighbourSet& around, int list,
                      PartitionRect rect, int ref_idx) {
  CabacBinWriter(encoder).CabacWriteUnary(ref_idx, RefIdxContext(around, list, rect),
                                          context::kRefIdxTail);
  // Noted only once the index is written, because later partitions of this macroblock may take
  // their model from it; zero leaves no note.
  if (ref_idx > 0) NoteRefIdxAboveZero(around.current, list, rect);
}

// The magnitude of a vector difference after its first bin: the rest of the UEG3 prefix, and the
// suffix if the prefix is full.
[[gnu::always_inline]] inline void CabacWriteUeg3(CabacBinWriter& bins, int component,
                                                  int magnitude) {
  // The caller has written the first bin, so bin 0 here is the prefix's second. If the limit is 9,
  // a magnitude of 12 gives eight more ones and a suffix of 3, while 9 also fills the prefix and
  // so sends a suffix of 0.
  const auto context_of = [=](int bin) { return MvdTailContext(component, 1 + bin); };
  if (bins.CabacWriteTruncatedUnary(magnitude - 1, kMvdPrefixLimit - 1, context_of)) {
    bins.CabacWriteExpGolombBypass(magnitude - kMvdPrefixLimit, kMvdSuffixOrder);
  }
}

// One component: UEG3 with a sign.
void CabacWriteMvd(CabacEncoder& encoder, int first, int component, int difference) {
  CabacBinWriter bins(encoder);
  // A zero difference ends here, having neither further magnitude bins nor a sign.
  if (!bins.Write(difference != 0, first)) return;
  CabacWriteUeg3(bins, component, std::abs(difference));
  bins.WriteSign(difference);
}

// What mb_pred and sub_mb_pred share: all reference indices, then all vector differences.
void WriteMotion(CabacEncoder& encoder, const CabacNeighbourSet& around, const MbContext& context) {
  ForEachRefIdx(context, [&](int list, PartitionRect rect, std::span<const MotionRecord> records) {
    CabacWriteRefIdx(encoder, around, list, rect, records[0].refIdx[list]);
  });
  MvdNeighbours mvds(around);
  ForEachMvd(context, [&](int list, PartitionRect rect, const MotionVector* mvd) {
    if (mvd) {
      const std::array<int, 2> first = mvds.Contexts(list, rect);
      CabacWriteMvd(encoder, first[0], 0, mvd->x);
      CabacWriteMvd(encoder, first[1], 1, mvd->y);
    }
    // A partition without a vector sends nothing but is noted as a zero difference, so that the
    // models of later partitions do not rest on old values.
    mvds.Note(list, rect, mvd ? *mvd : MotionVector{});
  });
}

// One block's prev_intra4x4_pred_mode_flag and rem_intra4x4_pred_mode.
void CabacWriteIntra4x4Mode(CabacEncoder& encoder, const MbPredInfo& pred, int block) {
  CabacWriteIntraPredMode(encoder, pred.prev_intra4x4_pred_mode_flag[block] != 0,
                          pred.rem_intra4x4_pred_mode[block]);
}

void CabacWriteMbPred(CabacEncoder& encoder, const CabacNeighbourSet& around,
                      const MbContext& context) {
  const MbTypeInfo& type = *context.typeInfo;
  const MbPredInfo& pred = *context.predInfo;
  if (type.IsDirect16x16()) return;
  if (!IsIntra(type.mbClass)) return WriteMotion(encoder, around, context);
  // Intra16x16 skips this loop, since its prediction mode is part of mb_type, but still sends the
  // chroma mode below.
  for (int block = 0; block < kLumaBlocks && type.IsIntraNxN(); ++block) {
    CabacWriteIntra4x4Mode(encoder, pred, block);
  }
  CabacWriteIntraChromaPredMode(encoder, around, pred.intra_chroma_pred_mode);
}

void CabacWriteSubMbTypes(CabacEncoder& encoder, const MbTypeInfo& type) {
  for (const uint8_t sub_mb_type : type.sub_mb_type) {
    CabacWriteSubMbType(encoder, type.mbClass, sub_mb_type);
  }
}

void CabacWriteSubMbPred(CabacEncoder& encoder, const CabacNeighbourSet& around,
                         const MbContext& context) {
  CabacWriteSubMbTypes(encoder, *context.typeInfo);
  WriteMotion(encoder, around, context);
}

void CabacWriteCodedBlockPattern(CabacEncoder& encoder, const CabacNeighbourSet& around,
                                 const MbTypeInfo& type) {
  CabacBinWriter bins(encoder);
  const int luma = type.CodedBlockPatternLuma;
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    // The low bit goes first, so 5 gives 1, 0, 1, 0. The whole pattern is passed, as a quadrant's
    // neighbours can lie inside this macroblock: quadrant 3 has 2 on its left and 1 above.
    bins.Write(luma >> quadrant & 1, LumaPatternContext(around, luma, quadrant));
  }
  bins.CabacWriteTruncatedUnary(type.CodedBlockPatternChroma, kChromaPatternAc,
                                [&](int bin) { return ChromaPatternContext(around, bin); });
}

void CabacWriteMbQpDelta(CabacEncoder& encoder, const MbContext& mb) {
  const int8_t delta = mb.typeInfo->mb_qp_delta;
  // The signed delta becomes a count of ones: 1 gives 1, -1 gives 2 and 2 gives 3, so small
  // changes of either sign stay short.
  CabacBinWriter(encoder).CabacWriteUnary(static_cast<int>(SignedCodeNum(delta)),
                                          QpDeltaContext(mb), context::kQpDeltaTail);
  // Stored after the model is chosen, for the macroblock coded next, whose first bin depends on
  // whether this delta was zero.
  mb.nbCur->cabac.mb_qp_delta = delta;
}

}  // namespace

void CabacWriteIntraPredMode(CabacEncoder& encoder, bool predicted, int rem_mode) {
  CabacBinWriter bins(encoder);
  if (bins.Write(predicted, context::kPrevIntraMode)) return;
  // The low bit goes first and all bits share one model: 6 gives 0, 1, 1. A predicted mode has
  // returned already, so `rem_mode` is not read for it.
  for (int bit = 0; bit < kRemIntraModeBits; ++bit) {
    bins.Write(rem_mode >> bit & 1, context::kRemIntraMode);
  }
}

int WriteMacroblockCabac(MbContext& context, CabacEncoder& encoder) {
  const CabacNeighbourSet around(context);
  const MbTypeInfo& type = *context.typeInfo;
  CabacWriteMbType(encoder, around, type, context.sliceType);
  if (type.HasSubMbTypes()) {
    CabacWriteSubMbPred(encoder, around, context);
  } else {
    CabacWriteMbPred(encoder, around, context);
  }
  // Intra16x16 carries its pattern inside mb_type.
  if (!type.IsIntra16x16()) CabacWriteCodedBlockPattern(encoder, around, type);
  // This comes before the early return, so that a macroblock without residual also leaves its
  // patterns for its neighbours.
  SetCabacPatterns(type, around.current);
  if (!HasResidual(type)) return 0;
  CabacWriteMbQpDelta(encoder, context);
  // Only the residual's own bits are returned; those of mb_qp_delta are not among them.
  return WriteMbResidualCabac(encoder, context);
}

}  // namespace jvt
