/*
 * Turns predictions into coded macroblocks: codes the residuals, adds them back to the prediction
 * and sums the squared error against the source. ReadMbSamples must come first, because the
 * distortions are taken against the copy it makes in the context. CodeInterMb then handles luma
 * and chroma together, while for intra CodeIntraChroma runs once and FinishIntraMb joins its
 * result to the luma of each candidate. Trials write to their own records, and StoreReconMb puts
 * the chosen one into the picture.
 */
#include "encoder/decision/mb_coding.h"

#include <cassert>
#include <cstring>
#include <span>

#include "encoder/decision/distortion.h"
#include "mc/inter_prediction.h"
#include "mc/residual.h"
#include "platform/processor.h"
#include "recon/transform/residual_coding.h"

namespace jvt {
namespace {

template <int kRows>
void CopyRows(uint8_t* to, ptrdiff_t to_stride, const uint8_t* from, ptrdiff_t from_stride) {
#pragma GCC unroll 16
  // Luma and chroma rows are both kMbSize bytes wide, so the planes differ only in the number of
  // rows. The two areas must not overlap.
  for (int y = 0; y < kRows; ++y) std::memcpy(to + y * to_stride, from + y * from_stride, kMbSize);
}

// Codes the record's residual at the least luma QP from `qp` up at which CAVLC can write its DC
// levels, adds the result to the prediction in `samples`, and returns that QP.
int CodeChromaResidual(const EncoderMbContext& mb, int qp, ChromaCodingRecord& record,
                       uint8_t* samples) {
  record.sliceType = mb.sliceType;
  const int coded_qp = CodeAtLeastQpThatFits(mb, qp, [&](int luma_qp) {
    // The chroma QP follows from the luma QP and the offset, so it is derived again on each pass.
    record.qpc = GetChromaQpPacked(luma_qp, mb.chroma_qp_index_offset);
    EncodeChromaMb(record);
    // The DC levels of both components are seen as one run, so the QP rises until both can be
    // written.
    return std::span<const int16_t>(&record.dcLevels[0][0], 2 * kChromaBlocks);
  });
  // With nothing coded, the prediction in `samples` is already the reconstruction.
  if (record.codedPattern != kChromaNotCoded) {
    AddResidualMb(nullptr, record.reconResidual, {nullptr, 0, samples, kMbSize});
  }
  return coded_qp;
}

void TakeChromaLevels(const ChromaCodingRecord& record, MbCodingRecord& coding) {
  coding.chromaPattern = static_cast<uint8_t>(record.codedPattern);
  // For uncoded chroma this step leaves the levels as they were, so readers must go by the
  // pattern.
  if (record.codedPattern != kChromaNotCoded) StoreChromaLevels(record, coding.levels);
}

// Returns the chroma's distortion.
uint32_t TakeIntraChroma(const ChromaCodingRecord& record, uint32_t distortion,
                         MbCodingRecord& coding) {
  TakeChromaLevels(record, coding);
  std::memcpy(coding.reconChroma, record.prediction, kMbChromaSamples);
  return distortion;
}

// Codes the chroma in `mode` at the QP of the record's luma; returns its distortion.
uint32_t CodeOwnIntraChroma(const EncoderMbContext& mb, uint8_t mode, MbCodingRecord& coding) {
  // A record of its own keeps the shared chroma intact for the candidates still to be finished.
  ChromaCodingRecord record;
  record.intraChromaMode = mode;
  PredictIntraChroma(mb.MbChroma(), mb.Picture().stride, record.prediction, record.residual,
                     GetIntraNeighbourAvailability(mb), mode);
  // Only a higher QP than the shared chroma's comes here, and levels that fit at one QP fit at
  // every QP above it.
  [[maybe_unused]] const int qp = CodeChromaResidual(mb, coding.qp, record, record.prediction);
  assert(qp == coding.qp);
  return TakeIntraChroma(record, ChromaDistortion(mb, record.prediction), coding);
}

uint32_t MbDistortion(const EncoderMbContext& mb, const MbCodingRecord& coding) {
  return LumaDistortion(mb, coding.reconLuma) + ChromaDistortion(mb, coding.reconChroma);
}

}  // namespace

void ReadMbSamples(EncoderMbContext& mb) {
  const int stride = mb.Picture().stride;
  CopyRows<kMbSize>(mb.sourceBlockLuma, kMbSize, mb.MbLuma(), stride);
  CopyRows<kMbChromaRows>(mb.sourceBlockChroma, kMbSize, mb.MbChroma(), stride);
}

void StoreReconMb(const MbCodingRecord& coding, const MbContext& mb) {
  const int stride = mb.Picture().stride;
  CopyRows<kMbSize>(mb.MbLuma(), stride, coding.reconLuma, kMbSize);
  CopyRows<kMbChromaRows>(mb.MbChroma(), stride, coding.reconChroma, kMbSize);
}

uint32_t LumaDistortion(const EncoderMbContext& mb, const uint8_t* luma) {
  // The processor check picks between two routines at run time. The last argument is the number of
  // rows.
  return (UseSse2() ? SsdBlock16SSE2 : SsdBlock16)(mb.sourceBlockLuma, luma, kMbSize);
}

uint32_t ChromaDistortion(const EncoderMbContext& mb, const uint8_t* chroma) {
  return (UseSse2() ? SsdBlock16SSE2 : SsdBlock16)(mb.sourceBlockChroma, chroma, kMbChromaRows);
}

void CodeInterMb(const MbTrial& trial, MbCodingRecord& coding, MbCodingRecord* uncoded) {
  EncoderMbContext& mb = trial.mb;
  alignas(16) int16_t residual[kMbLumaSamples], recon_residual[kMbLumaSamples];
  ChromaCodingRecord chroma;
  PredictInterMbResidual(mb, {mb.sourceBlockLuma, kMbSize, mb.sourceBlockChroma, kMbSize},
                         coding.Planes(), residual, chroma.residual);
  // The bare prediction must be copied now, since adding the residual turns the samples in
  // `coding` into the reconstruction. LeaveUncoded can then complete the copy.
  if (uncoded) {
    std::memcpy(uncoded->reconLuma, coding.reconLuma, kMbLumaSamples);
    std::memcpy(uncoded->reconChroma, coding.reconChroma, kMbChromaSamples);
  }

  // The chroma first, since its DC levels may need a higher QP; luma levels fit at any.
  coding.qp = static_cast<uint8_t>(CodeChromaResidual(mb, trial.qp, chroma, coding.reconChroma));
  TakeChromaLevels(chroma, coding);
  coding.lumaPattern = EncodeLumaMb(residual, PackedQp(coding.qp), recon_residual, coding.levels);
  if (coding.lumaPattern != 0) AddResidualMb(recon_residual, nullptr, coding.Planes());
  coding.distortion = MbDistortion(mb, coding);
}

void LeaveUncoded(const MbTrial& trial, MbCodingRecord& coding) {
  coding.lumaPattern = coding.chromaPattern = 0;
  // Without levels to write, the QP has no reason to rise above the trial's. The old levels are
  // not cleared; the zero patterns mark them as unused.
  coding.qp = trial.qp;
  coding.distortion = MbDistortion(trial.mb, coding);
}

void CodeIntraChroma(const MbTrial& trial, IntraChromaCoding& chroma) {
  const EncoderMbContext& mb = trial.mb;
  ChooseIntraChromaMode(mb.MbChroma(), mb.Picture().stride, GetIntraNeighbourAvailability(mb),
                        chroma.choice);
  ChromaCodingRecord& record = chroma.choice.Chosen();
  // The prediction is also the destination, so the reconstruction replaces it in place, and the
  // distortion must be taken afterwards.
  chroma.qp = static_cast<uint8_t>(CodeChromaResidual(mb, trial.qp, record, record.prediction));
  chroma.distortion = ChromaDistortion(mb, record.prediction);
}

void FinishIntraMb(const EncoderMbContext& mb, const IntraChromaCoding& chroma,
                   ModeCandidate& candidate) {
  const ChromaCodingRecord& shared = chroma.choice.Chosen();
  MbCodingRecord& coding = *candidate.coding;
  // A macroblock has one QP for luma and chroma. If the trial starts at QP 6, the chroma settles
  // at 8 and the luma DC levels first fit at 9, the chroma is coded again at 9 in the same mode.
  // Equal QPs let the shared result be copied.
  const uint32_t chroma_distortion = coding.qp == chroma.qp
                                         ? TakeIntraChroma(shared, chroma.distortion, coding)
                                         : CodeOwnIntraChroma(mb, shared.intraChromaMode, coding);
  coding.distortion = LumaDistortion(mb, coding.reconLuma) + chroma_distortion;
  candidate.predInfo.intra_chroma_pred_mode = shared.intraChromaMode;

  MbTypeInfo& type = candidate.typeInfo;
  // The type of an Intra 16x16 macroblock carries its mode and both patterns, so it can be settled
  // only after the chroma. The mode is read from the old type and written back, which lets the
  // candidate be finished again for the next macroblock.
  if (type.IsIntraNxN()) return;
  type.mbTypeInClass =
      Intra16x16MbType(type.Intra16x16PredMode(), coding.lumaPattern, coding.chromaPattern);
}

}  // namespace jvt
