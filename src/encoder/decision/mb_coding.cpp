#include "encoder/decision/mb_coding.h"

#include <cstring>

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
  for (int y = 0; y < kRows; ++y) std::memcpy(to + y * to_stride, from + y * from_stride, kMbSize);
}

void CodeChromaResidual(const MbTrial& trial, ChromaCodingRecord& record, uint8_t* samples) {
  record.sliceType = trial.mb.sliceType;
  record.qpc = GetChromaQpPacked(trial.qp, trial.mb.chroma_qp_index_offset);
  record.cabac = trial.mb.entropy_coding_mode_flag;
  EncodeChromaMb(record);
  if (record.codedPattern == kChromaNotCoded) return;
  AddResidualMb(nullptr, record.reconResidual, {nullptr, 0, samples, kMbSize});
}

void TakeChromaLevels(const ChromaCodingRecord& record, MbCodingRecord& coding) {
  coding.chromaPattern = static_cast<uint8_t>(record.codedPattern);
  if (record.codedPattern != kChromaNotCoded) StoreChromaLevels(record, coding.levels);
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
  if (uncoded) {
    std::memcpy(uncoded->reconLuma, coding.reconLuma, kMbLumaSamples);
    std::memcpy(uncoded->reconChroma, coding.reconChroma, kMbChromaSamples);
  }

  coding.lumaPattern = EncodeLumaMb(residual, PackedQp(trial.qp), recon_residual, coding.levels);
  if (coding.lumaPattern != 0) AddResidualMb(recon_residual, nullptr, coding.Planes());
  CodeChromaResidual(trial, chroma, coding.reconChroma);
  TakeChromaLevels(chroma, coding);
  coding.distortion = MbDistortion(mb, coding);
}

void LeaveUncoded(const EncoderMbContext& mb, MbCodingRecord& coding) {
  coding.lumaPattern = coding.chromaPattern = 0;
  coding.distortion = MbDistortion(mb, coding);
}

void CodeIntraChroma(const MbTrial& trial, IntraChromaCoding& chroma) {
  const EncoderMbContext& mb = trial.mb;
  ChooseIntraChromaMode(mb.MbChroma(), mb.Picture().stride, GetIntraNeighbourAvailability(mb),
                        chroma.choice);
  ChromaCodingRecord& record = chroma.choice.Chosen();
  CodeChromaResidual(trial, record, record.prediction);
  chroma.distortion = ChromaDistortion(mb, record.prediction);
}

void FinishIntraMb(const EncoderMbContext& mb, IntraChromaCoding& chroma,
                   ModeCandidate& candidate) {
  const ChromaCodingRecord& record = chroma.choice.Chosen();
  MbCodingRecord& coding = *candidate.coding;
  TakeChromaLevels(record, coding);
  std::memcpy(coding.reconChroma, record.prediction, kMbChromaSamples);
  coding.distortion = LumaDistortion(mb, coding.reconLuma) + chroma.distortion;
  candidate.predInfo.intra_chroma_pred_mode = record.intraChromaMode;

  MbTypeInfo& type = candidate.typeInfo;
  if (type.IsIntraNxN()) return;
  type.mbTypeInClass =
      Intra16x16MbType(type.Intra16x16PredMode(), coding.lumaPattern, coding.chromaPattern);
}

}  // namespace jvt
