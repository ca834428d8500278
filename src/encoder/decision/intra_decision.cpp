/*
 * Chooses the cheapest intra coding of a macroblock and returns it if it beats the inter rival.
 * The chroma is coded first, because its distortion can already rule intra out and its QP is the
 * least that the luma may use. The availability of neighbours, the options and, in the fast kind,
 * the texture class then narrow the set of candidates. One search ranks them by estimated luma
 * cost and measures only winners in full; the other measures each one. The candidates belong to
 * the object and are overwritten for the next macroblock, so a returned pointer serves only until
 * then.
 */
#include "encoder/decision/intra_decision.h"

#include <span>

#include "encoder/decision/distortion.h"
#include "encoder/decision/intra_4x4_decision.h"
#include "encoder/entropy/residual_writer.h"
#include "mc/residual.h"
#include "platform/processor.h"
#include "recon/intra/intra_16x16.h"
#include "recon/transform/residual_coding.h"

namespace jvt {
namespace {

constexpr int kIntra16x16ModeCount = 4;
constexpr int kIntra4x4Index = kIntra16x16ModeCount;

constexpr unsigned kVertical = 1 << kIntra16x16Vertical, kHorizontal = 1 << kIntra16x16Horizontal;
constexpr unsigned kDc = 1 << kIntra16x16Dc, kPlane = 1 << kIntra16x16Plane;
// Bits 0 to 3 stand for the Intra 16x16 modes and bit 4 for Intra 4x4: this mask is 16, and the
// one below it, 16 - 1 = 15, has exactly the four lower bits set.
constexpr unsigned kIntra4x4 = 1 << kIntra4x4Index;
constexpr unsigned kAny16x16 = kIntra4x4 - 1;

// The two restrictions bind only the decision that codes every candidate on trial.
unsigned PermittedCandidates(const compParams& params) {
  if (IsQuickIntraDecision(params.intraDecision)) return kAny16x16 | kIntra4x4;
  // With both options set the set is empty, and a macroblock without an inter candidate ends in
  // CodeFallback.
  return (params.intra4x4Only ? 0 : kAny16x16) | (params.intra16x16Only ? 0 : kIntra4x4);
}

unsigned PruneIntraCandidatesByClass(unsigned valid, MbTexture texture) {
  // Narrows the set, but never to nothing: if no valid candidate is among the kept ones, the whole
  // valid set stays. A kHorizontal macroblock without a left neighbour, for instance, keeps DC and
  // Intra 4x4.
  const auto only = [valid](unsigned kept) { return valid & kept ? valid & kept : valid; };
  switch (texture) {
    case MbTexture::kFlat:
      return only(kDc);
    case MbTexture::kHorizontal:
      return only(kHorizontal);
    case MbTexture::kVertical:
      return only(kVertical);
    case MbTexture::kQuiet:
      return only(kPlane | kIntra4x4);
    case MbTexture::kCoarseQuiet:
      return only(kAny16x16);
    case MbTexture::kBusy:
      return only(kIntra4x4);
    // kCoarseBusy comes here and keeps every valid candidate.
    default:
      return valid;
  }
}

// The luma residual of an Intra 16x16 mode, before and after coding.
struct alignas(16) Intra16x16Residual {
  int16_t source[kMbLumaSamples];
  int16_t recon[kMbLumaSamples];
};

// Leaves the record with the levels and the prediction. The QP rises where CAVLC cannot write the
// DC levels, so such a mode competes at the QP that it can be coded at.
void CodeIntra16x16(const MbTrial& trial, int mode, MbCodingRecord& coding,
                    Intra16x16Residual& residual) {
  const EncoderMbContext& mb = trial.mb;
  PredictIntra16x16(mb.MbLuma(), mb.Picture().stride, coding.reconLuma, residual.source,
                    GetIntraNeighbourAvailability(mb), mode);
  // The prediction and the source residual do not depend on the QP, so they are made once, above.
  // Each pass overwrites the pattern, the levels and the coded residual, so those of the returned
  // QP remain.
  coding.qp = static_cast<uint8_t>(CodeAtLeastQpThatFits(mb, trial.qp, [&](int qp) {
    coding.lumaPattern =
        EncodeIntra16x16Luma(residual.source, PackedQp(qp), residual.recon, coding.levels);
    return std::span<const int16_t>(coding.levels.lumaDc);
  }));
}

// From the CAVLC bits of the luma levels alone. Empty as soon as it cannot beat `to_beat`.
RdCost Intra16x16RdCost(float lambda, const MbCodingRecord& coding,
                        const Intra16x16Residual& residual, const RdCost& to_beat) {
  const uint32_t distortion = SsdResidual16x16(residual.source, residual.recon);
  // Bits can only add to the distortion, so a mode that reaches the best cost here has lost.
  if (distortion >= to_beat.cost) return {};
  // All sixteen blocks start at the price of an empty one, and the loop swaps that for each
  // block's own estimate. After three blocks the sum holds three estimates and thirteen empty
  // prices, which is what the early exit compares.
  uint32_t bits = EstimateBlockBitsCavlc(coding.levels.lumaDc) + kLumaBlocks * kEmptyBlockBits;
  if (coding.lumaPattern == 0) return ComputeRdCost(lambda, bits, distortion);
  for (const auto& block : coding.levels.luma) {
    if (!CompareRdCost(ComputeRdCost(lambda, bits, distortion), to_beat)) return {};
    // Position 0 belongs to the DC coefficient, which is coded apart in lumaDc and counted above.
    bits += EstimateBlockBitsCavlc(std::span(block).subspan(1)) - kEmptyBlockBits;
  }
  return ComputeRdCost(lambda, bits, distortion);
}

}  // namespace

IntraModeDecision::IntraModeDecision(const compParams& params)
    : kind_(params.intraDecision), permitted_(PermittedCandidates(params)) {
  for (int mode = 0; mode < kIntra16x16ModeCount; ++mode) {
    // The zero patterns are provisional: FinishIntraMb rebuilds the type once the real ones are
    // known, and keeps the mode.
    InitIntraCandidate(Intra16x16MbType(mode, 0, 0), candidates_[mode]);
  }
  InitIntraCandidate(kMbINxN, candidates_[kIntra4x4Index]);
}

ModeCandidate* IntraModeDecision::Decide(const MbTrial& trial, MbTexture texture,
                                         const Contender& rival) {
  const std::optional<unsigned> valid = PrepareIntraCandidates(trial, texture, rival);
  if (!valid) return nullptr;
  // CAVLC may have raised the chroma's QP. A macroblock has one QP, so the luma starts from the
  // raised one.
  const MbTrial intra = trial.From(chroma_.qp);
  return IsQuickIntraDecision(kind_) ? DecideIntraMbFast(intra, *valid, rival)
                                     : DecideIntraMbRd(intra, *valid, rival);
}

std::optional<unsigned> IntraModeDecision::PrepareIntraCandidates(const MbTrial& trial,
                                                                  MbTexture texture,
                                                                  const Contender& rival) {
  CodeIntraChroma(trial, chroma_);
  if (chroma_.distortion >= rival.cost.cost) return std::nullopt;
  return ValidCandidates(trial.mb, texture);
}

// Codes the chroma anew, so it does not depend on an earlier Decide. It ignores the permitted set
// and measures no cost.
ModeCandidate& IntraModeDecision::CodeFallback(const MbTrial& trial) {
  CodeIntraChroma(trial, chroma_);
  ReconstructIntra16x16(trial.From(chroma_.qp), kIntra16x16Dc);
  FinishIntraMb(trial.mb, chroma_, candidates_[kIntra16x16Dc]);
  return candidates_[kIntra16x16Dc];
}

unsigned IntraModeDecision::ValidCandidates(const MbContext& mb, MbTexture texture) const {
  const IntraAvailability available = GetIntraNeighbourAvailability(mb);
  unsigned valid = kIntra4x4;
  for (int mode = 0; mode < kIntra16x16ModeCount; ++mode) {
    valid |= Intra16x16ModeAllowed(mode, available) << mode;
  }
  valid &= permitted_;
  // Pruning comes last, so that its retreat to the whole set brings back only candidates that are
  // available and permitted.
  return kind_ == IntraDecision::kFast ? PruneIntraCandidatesByClass(valid, texture) : valid;
}

// The candidates compete by estimates, and the winner meets the rival with its real bits.
ModeCandidate* IntraModeDecision::DecideIntraMbFast(const MbTrial& trial, unsigned valid,
                                                    const Contender& rival) {
  const auto if_it_wins = [&](ModeCandidate* candidate) -> ModeCandidate* {
    if (!candidate) return nullptr;
    FinishIntraMb(trial.mb, chroma_, *candidate);
    // Without a rival there is nothing to beat, and the bits are not counted.
    const bool wins =
        !rival.candidate || CompareRdCost(trial.Measure(*candidate, rival.cost), rival.cost);
    return wins ? candidate : nullptr;
  };
  const Contender best = EvalIntra16x16Candidates(trial, valid);
  ModeCandidate* const winner = if_it_wins(best.candidate);
  if (!(valid & kIntra4x4)) return winner;

  // With Intra 16x16 out, nothing depends on Intra 4x4 once that cannot beat the rival either.
  const uint32_t ceiling =
      winner || !rival.candidate ? kNoCost : rival.cost.cost - chroma_.distortion;
  ModeCandidate& intra4x4 = candidates_[kIntra4x4Index];
  return DecideIntra4x4Fast(trial, best.cost.cost, ceiling, intra4x4) ? if_it_wins(&intra4x4)
                                                                      : winner;
}

// The mode with the lowest estimate, reconstructed.
Contender IntraModeDecision::EvalIntra16x16Candidates(const MbTrial& trial, unsigned valid) {
  Contender best;
  for (int mode = 0; mode < kIntra16x16ModeCount; ++mode) {
    if (!(valid >> mode & 1)) continue;
    MbCodingRecord& coding = *candidates_[mode].coding;
    Intra16x16Residual residual;
    CodeIntra16x16(trial, mode, coding, residual);
    const RdCost cost = Intra16x16RdCost(trial.mb.lambda, coding, residual, best.cost);
    if (!CompareRdCost(cost, best.cost)) continue;
    // Only a mode that takes the lead is reconstructed. Each mode has its own record, so later
    // trials leave the leader's samples alone.
    AddResidualMb(residual.recon, nullptr, coding.Planes());
    best = {&candidates_[mode], cost};
  }
  return best;
}

ModeCandidate* IntraModeDecision::DecideIntraMbRd(const MbTrial& trial, unsigned valid,
                                                  const Contender& rival) {
  // Starting from the rival's cost without a candidate makes the result null unless some candidate
  // is strictly cheaper; on a tie the earlier one stays.
  Contender best = {nullptr, rival.cost};
  const auto compete = [&](ModeCandidate& candidate) {
    FinishIntraMb(trial.mb, chroma_, candidate);
    const RdCost cost = trial.Measure(candidate, best.cost);
    if (CompareRdCost(cost, best.cost)) best = {&candidate, cost};
  };
  for (int mode = 0; mode < kIntra16x16ModeCount; ++mode) {
    if (!(valid >> mode & 1)) continue;
    // Measuring takes the distortion from the reconstructed samples, so here every mode is
    // reconstructed, not just the leaders.
    ReconstructIntra16x16(trial, mode);
    compete(candidates_[mode]);
  }
  if (valid & kIntra4x4 &&
      DecideIntra4x4Rd(trial, best.cost.cost - chroma_.distortion, candidates_[kIntra4x4Index])) {
    compete(candidates_[kIntra4x4Index]);
  }
  return best.candidate;
}

void IntraModeDecision::ReconstructIntra16x16(const MbTrial& trial, int mode) {
  MbCodingRecord& coding = *candidates_[mode].coding;
  Intra16x16Residual residual;
  CodeIntra16x16(trial, mode, coding, residual);
  AddResidualMb(residual.recon, nullptr, coding.Planes());
}

}  // namespace jvt
