// The macroblock layer in CABAC: the binarisations of H.264 9.3.2, read back. A value out of range
// sets the decoder's badValue and reads as 0, so that the parse can run to its end.
#include "core/entropy/cabac_selection.h"
#include "decoder/entropy/macroblock_parser.h"
#include "decoder/entropy/macroblock_steps.h"
#include "decoder/entropy/residual_parser.h"

namespace jvt {
namespace {

// Decodes the bins of one syntax element or of a run of them, with the engine in registers. Only
// one may exist at a time.
class Bins {
 public:
  [[gnu::always_inline]] explicit Bins(CabacDecoder& decoder)
      : decoder_(decoder), engine_(decoder.engine) {}
  Bins(const Bins&) = delete;
  Bins& operator=(const Bins&) = delete;
  // Stores the engine copy. A second Bins alive at the same time would start from a stale engine,
  // and whichever was destroyed last would undo the other's progress.
  [[gnu::always_inline]] ~Bins() { decoder_.engine = engine_; }

  [[gnu::always_inline]] int Read(size_t context) {
    return CabacDecodeDecision(engine_, decoder_.contexts[context]);
  }

  // `count` bins with one model, most significant first.
  [[gnu::always_inline]] int ReadNumber(size_t context, int count) {
    // The bins 1, 0, 1 give 5.
    int value = 0;
    while (count-- > 0) value = 2 * value + Read(context);
    return value;
  }

  // A unary value up to `max`. Bin 1 uses `tail`, and the later bins the model after it.
  [[gnu::always_inline]] int CabacReadUnary(size_t first, size_t tail, int max) {
    // At most max + 1 ones are read before the value is rejected, so damaged data cannot keep the
    // loop going. For the bins 1, 1, 0 the models are first, tail and tail + 1, and the value is
    // 2.
    int value = 0;
    for (size_t context = first; Read(context) != 0; context = tail + (value > 1)) {
      if (++value > max) return Reject();
    }
    return value;
  }

  // One component of a vector difference: UEG3 with a sign.
  [[gnu::always_inline]] int CabacReadUeg3(size_t first, int component) {
    // Zero ends here, as it has no sign bin.
    if (Read(first) == 0) return 0;
    int magnitude = 1;
    while (Read(MvdTailContext(component, magnitude)) != 0) {
      // Once the ones, the first bin included, number kMvdPrefixLimit, the rest of the magnitude
      // follows in bypass bins. An overlong suffix comes back as kCabacOverlongValue, which
      // CheckedInt16 then turns into a bad value.
      if (++magnitude < kMvdPrefixLimit) continue;
      magnitude += CabacReadExpGolombBypass(engine_, kMvdSuffixOrder);
      return CheckedInt16(decoder_, CabacDecodeSign(engine_, magnitude));
    }
    return CabacDecodeSign(engine_, magnitude);
  }

  [[gnu::always_inline]] bool ReadTerminate() { return CabacDecodeTerminate(engine_); }

  [[gnu::always_inline]] int Reject() {
    decoder_.badValue = true;
    return 0;
  }

 private:
  CabacDecoder& decoder_;
  CabacEngine engine_;
};

// The type within the intra class; `first` is the model of its first bin.
int ReadIntraMbType(CabacDecoder& decoder, SliceType slice_type, int first) {
  Bins bins(decoder);
  if (bins.Read(first) == 0) return kMbINxN;
  // After a 1 here the engine decodes nothing more until ParseMacroblockCabac has read the samples
  // and started it again.
  if (bins.ReadTerminate()) return kMbIPcm;
  const Intra16x16TypeContexts contexts = Intra16x16TypeContextsOf(slice_type);
  const int luma = bins.Read(contexts.lumaPattern);
  const int chroma =
      bins.Read(contexts.chromaPattern) ? 1 + bins.Read(contexts.chromaAcPattern) : 0;
  // Read in a statement of its own, because C++ leaves open which operand of the sum below is
  // evaluated first.
  const int mode_high = bins.Read(contexts.modeHigh);
  return Intra16x16MbType(2 * mode_high + bins.Read(contexts.modeLow), luma, chroma);
}

// An inter type, or the first intra type for the prefix that all intra types share.
int ReadPMbTypePrefix(CabacDecoder& decoder) {
  // After a first bin of 0, the bins 00 give kMbP16x16, 01 kMbP8x8, 10 kMbP8x16 and 11 kMbP16x8.
  // The model of the last bin depends on the one before it.
  constexpr uint8_t kTypes[2][2] = {{kMbP16x16, kMbP8x8}, {kMbP8x16, kMbP16x8}};
  Bins bins(decoder);
  if (bins.Read(context::kMbTypeP) != 0) return kPMbTypeCount;
  const int halves = bins.Read(context::kMbTypeP + 1);
  return kTypes[halves][bins.Read(context::kMbTypeP + 2 + halves)];
}

// Likewise (Table 9-37).
int ReadBMbTypePrefix(CabacDecoder& decoder, int first) {
  constexpr int kLater = context::kMbTypeBTail + 2;
  Bins bins(decoder);
  if (bins.Read(first) == 0) return kMbBDirect16x16;
  if (bins.Read(context::kMbTypeBTail) == 0) return 1 + bins.Read(kLater);
  const bool high = bins.Read(context::kMbTypeBTail + 1) != 0;
  const int number = bins.ReadNumber(kLater, 3);
  // Without the high bin, the three bins number the types 3 to 10.
  if (!high) return 3 + number;
  if (number == 0b101) return kBMbTypeCount;
  if (number == 0b110) return 11;
  if (number == 0b111) return kMbB8x8;
  // The numbers 0 to 4 take one more bin and cover the types 12 to 21: number 2 followed by a 1
  // gives 12 + 4 + 1 = 17.
  return 12 + 2 * number + bins.Read(kLater);
}

int CabacReadMbType(CabacDecoder& decoder, const CabacNeighbourSet& around, SliceType slice_type) {
  if (IsIntraSlice(slice_type)) {
    return ReadIntraMbType(decoder, slice_type, MbTypeContext(around, slice_type));
  }
  const int prefix = slice_type == SliceType::kB
                         ? ReadBMbTypePrefix(decoder, MbTypeContext(around, slice_type))
                         : ReadPMbTypePrefix(decoder);
  // The prefix reader's Bins is gone by now and has stored the engine, so the suffix reader can
  // make its own. Intra types are numbered after the slice's inter types, so the prefix doubles as
  // their offset.
  if (prefix < FirstIntraMbType(slice_type)) return prefix;
  return prefix + ReadIntraMbType(decoder, slice_type, IntraSuffixContext(slice_type));
}

// Table 9-38.
int ReadPSubMbType(CabacDecoder& decoder) {
  // The bins 1, 00, 011 and 010 give 0, 1, 2 and 3. The last two run backwards, hence the
  // subtraction.
  Bins bins(decoder);
  if (bins.Read(context::kSubMbTypeP) != 0) return 0;
  if (bins.Read(context::kSubMbTypePTail) == 0) return 1;
  return 3 - bins.Read(context::kSubMbTypePTail + 1);
}

int ReadBSubMbType(CabacDecoder& decoder) {
  // Each further 1 leads to the next group: 0 is direct, 10x gives 1 and 2, 110xx 3 to 6, 1110xx 7
  // to 10, and 1111x 11 and 12.
  constexpr int kLater = context::kSubMbTypeB + 3;
  Bins bins(decoder);
  if (bins.Read(context::kSubMbTypeB) == 0) return kSubMbBDirect8x8;
  if (bins.Read(context::kSubMbTypeB + 1) == 0) return 1 + bins.Read(kLater);
  if (bins.Read(context::kSubMbTypeB + 2) == 0) return 3 + bins.ReadNumber(kLater, 2);
  if (bins.Read(kLater) == 0) return 7 + bins.ReadNumber(kLater, 2);
  return 11 + bins.Read(kLater);
}

int CabacReadSubMbType(CabacDecoder& decoder, bool is_b) {
  return is_b ? ReadBSubMbType(decoder) : ReadPSubMbType(decoder);
}

void CabacReadSubMbTypes(CabacDecoder& decoder, MbTypeInfo& type) {
  for (uint8_t& sub_mb_type : type.sub_mb_type) {
    sub_mb_type = CabacReadSubMbType(decoder, type.mbClass != MbClass::kP);
  }
}

void CabacReadIntra4x4Modes(CabacDecoder& decoder, MbPredInfo& pred) {
  Bins bins(decoder);
  for (int block = 0; block < kLumaBlocks; ++block) {
    const int predicted = bins.Read(context::kPrevIntraMode);
    pred.prev_intra4x4_pred_mode_flag[block] = predicted;
    // The remainder is not written in this case, so it has a meaning only where the flag is 0.
    if (predicted) continue;
    int mode = 0;
    // Least significant bit first, unlike ReadNumber: the bins 1, 1, 0 give 3.
    for (int bit = 0; bit < kRemIntraModeBits; ++bit)
      mode |= bins.Read(context::kRemIntraMode) << bit;
    pred.rem_intra4x4_pred_mode[block] = mode;
  }
}

int CabacReadIntraChromaPredMode(CabacDecoder& decoder, const CabacNeighbourSet& around) {
  Bins bins(decoder);
  // Truncated unary: no closing 0 follows the largest mode, so reading one there would eat a bin
  // of the next element.
  int mode = bins.Read(ChromaModeContext(around));
  while (mode > 0 && mode < kMaxIntraChromaPredMode && bins.Read(context::kChromaModeTail)) ++mode;
  // The current macroblock's record keeps the mode too, since H.264 selects the first bin's model
  // by the modes of neighbouring macroblocks.
  return around.current.intra_chroma_pred_mode = mode;
}

int CabacReadRefIdx(CabacDecoder& decoder, const CabacNeighbourSet& around, int list,
                    PartitionRect rect, int max) {
  const int ref_idx =
      Bins(decoder).CabacReadUnary(RefIdxContext(around, list, rect), context::kRefIdxTail, max);
  // H.264 selects the model of a later index by whether its neighbours' indices are above zero, so
  // this is noted before the next one is read. A rejected index counts as zero.
  if (ref_idx > 0) NoteRefIdxAboveZero(around.current, list, rect);
  return ref_idx;
}

MotionVector CabacReadMvd(CabacDecoder& decoder, std::array<int, 2> first) {
  Bins bins(decoder);
  // x comes first in the stream. As two arguments of MakeMv, the reads could run in either order.
  const int x = bins.CabacReadUeg3(first[0], 0);
  return MakeMv(x, bins.CabacReadUeg3(first[1], 1));
}

// What mb_pred and sub_mb_pred share: all reference indices, then all vector differences.
void ReadMotion(CabacDecoder& decoder, const CabacNeighbourSet& around, MbContext& context) {
  ForEachRefIdx(context, [&](int list, PartitionRect rect, std::span<MotionRecord> records) {
    const int max = context.num_ref_idx_active_minus1[list];
    const int ref_idx = CabacReadRefIdx(decoder, around, list, rect, max);
    for (MotionRecord& record : records) record.refIdx[list] = ref_idx;
  });
  MvdNeighbours mvds(around);
  ForEachMvd(context, [&](int list, PartitionRect rect, MotionVector* mvd) {
    if (mvd) *mvd = CabacReadMvd(decoder, mvds.Contexts(list, rect));
    // Noted after this partition's models were chosen and before the next partition asks for its
    // own. Where there is no vector to read, zero is noted.
    mvds.Note(list, rect, mvd ? *mvd : MotionVector{});
  });
}

void CabacReadMbPred(CabacDecoder& decoder, const CabacNeighbourSet& around, MbContext& context) {
  MbPredInfo& pred = *context.predInfo;
  // Direct prediction has nothing to read here. The test comes first because the next line sends
  // whatever is not intra to ReadMotion.
  if (pred.predKind == PredMode::kDirect) return;
  if (!IsIntra(pred.predKind)) return ReadMotion(decoder, around, context);
  if (pred.predKind == PredMode::kIntraNxN) CabacReadIntra4x4Modes(decoder, pred);
  pred.intra_chroma_pred_mode = CabacReadIntraChromaPredMode(decoder, around);
}

void CabacReadSubMbPred(CabacDecoder& decoder, const CabacNeighbourSet& around,
                        MbContext& context) {
  // All the sub-macroblock types precede the motion in the stream. They are expanded before
  // ReadMotion, whose walk over the partitions depends on them.
  CabacReadSubMbTypes(decoder, *context.typeInfo);
  ExpandSubMbTypes(context.direct_8x8_inference_flag, *context.typeInfo, *context.predInfo);
  ReadMotion(decoder, around, context);
}

int CabacReadCodedBlockPattern(CabacDecoder& decoder, const CabacNeighbourSet& around) {
  Bins bins(decoder);
  int luma = 0;
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    // The bits found so far take part in choosing the model, as the quadrants border on each
    // other. With quadrants 0 and 3 coded, luma ends as 1 | 8 = 9.
    luma |= bins.Read(LumaPatternContext(around, luma, quadrant)) << quadrant;
  }
  if (bins.Read(ChromaPatternContext(around, 0)) == 0) return luma;
  // Chroma stands above the four luma bits as 0, 1 or 2. Luma 9 and the chroma bins 1, 0 give 1 <<
  // 4 | 9 = 25.
  return (1 + bins.Read(ChromaPatternContext(around, 1))) << 4 | luma;
}

int CabacReadMbQpDelta(CabacDecoder& decoder, const MbContext& mb) {
  Bins bins(decoder);
  // Table 9-3: the codes run 0, 1, -1, 2, -2, so the lowest value has the last one.
  const int code =
      bins.CabacReadUnary(QpDeltaContext(mb), context::kQpDeltaTail, -2 * kMinMbQpDelta);
  const int delta = code % 2 != 0 ? (code + 1) / 2 : -code / 2;
  // The unary limit alone lets one positive value too many through. With H.264's 8-bit range of
  // -26 to 25, the limit is 52, and code 51 gives 26, which is rejected here.
  return delta <= kMaxMbQpDelta ? delta : bins.Reject();
}

void ReadPredictionAndResidual(CabacDecoder& decoder, const CabacNeighbourSet& around,
                               MbContext& context) {
  MbTypeInfo& type = *context.typeInfo;
  if (type.HasSubMbTypes()) {
    CabacReadSubMbPred(decoder, around, context);
  } else {
    CabacReadMbPred(decoder, around, context);
  }
  // An Intra16x16 type carries its pattern within mb_type, so the stream has no
  // coded_block_pattern for it.
  const int pattern = type.IsIntra16x16() ? 0 : CabacReadCodedBlockPattern(decoder, around);
  SplitCodedBlockPattern(pattern, type);
  // Comes before the return below, so that a macroblock without residual records its patterns as
  // well.
  SetCabacPatterns(type, around.current);
  if (!HasResidual(type)) return;
  // Present in the stream only if a residual follows. The copy in the current record is for the
  // model selection of later macroblocks.
  around.current.mb_qp_delta = type.mb_qp_delta = CabacReadMbQpDelta(decoder, context);
  CabacReadMbResidual(decoder, context);
}

}  // namespace

bool CabacReadSkipFlag(CabacDecoder& decoder, MbContext& context) {
  const CabacNeighbourSet around(context);
  const int model = SkipFlagContext(around, context.sliceType);
  // Stored as well as returned, since H.264 selects the model of a later skip flag by those of its
  // neighbours.
  return around.current.mb_skip_flag = Bins(decoder).Read(model) != 0;
}

Result ParseMacroblockCabac(BitReader& reader, CabacDecoder& decoder, MbContext& context) {
  const CabacNeighbourSet around(context);
  around.current.mb_type = CabacReadMbType(decoder, around, context.sliceType);
  StartMacroblock(around.current.mb_type, context);
  if (context.typeInfo->IsPcm()) {
    // The samples are raw bytes outside the arithmetic code. The reader stayed behind while the
    // engine read ahead, so it has to be moved to the end of the code before it can read them.
    CabacStopDecoder(decoder, reader);
    ReadPcmSamples(reader, context);
    SetPcmCabacInfo(around.current);
    CabacStartDecoder(decoder, reader);  // Runs out at once if the samples were cut short.
  } else {
    ReadPredictionAndResidual(decoder, around, context);
  }
  // Checked once per macroblock, which works because missing input reads as zeros and the loops
  // over bins are bounded. badValue stays set until CabacStartDecoder clears it.
  return decoder.badValue || CabacDataRanOut(decoder) ? Result::kBadData : Result::kOk;
}

}  // namespace jvt
