// The choice among the four Intra 16x16 modes and Intra 4x4.
#pragma once

#include <array>
#include <optional>

#include "encoder/comp_params.h"
#include "encoder/decision/mb_class_map.h"
#include "encoder/decision/mb_coding.h"
#include "encoder/decision/mode_candidate.h"

namespace jvt {

class IntraModeDecision {
 public:
  explicit IntraModeDecision(const compParams& params);
  IntraModeDecision(const IntraModeDecision&) = delete;
  IntraModeDecision& operator=(const IntraModeDecision&) = delete;

  // The intra candidate that is to replace `rival`, the best inter one: null unless it is strictly
  // cheaper. Without a rival it is null only if the options leave no candidate.
  ModeCandidate* Decide(const MbTrial& trial, MbTexture texture, const Contender& rival);

  // Intra 16x16 DC, which every macroblock can be coded as.
  ModeCandidate& CodeFallback(const MbTrial& trial);

 private:
  // Sets of candidates have a bit for each index of `candidates_`.
  // Codes the chroma that every candidate shares, and gives the candidates to try; none when the
  // chroma alone costs as much as the rival. The candidates are coded from the chroma's QP up.
  std::optional<unsigned> PrepareIntraCandidates(const MbTrial& trial, MbTexture texture,
                                                 const Contender& rival);
  unsigned ValidCandidates(const MbContext& mb, MbTexture texture) const;
  ModeCandidate* DecideIntraMbFast(const MbTrial& trial, unsigned valid, const Contender& rival);
  Contender EvalIntra16x16Candidates(const MbTrial& trial, unsigned valid);
  ModeCandidate* DecideIntraMbRd(const MbTrial& trial, unsigned valid, const Contender& rival);
  void ReconstructIntra16x16(const MbTrial& trial, int mode);

  const IntraDecision kind_;
  const unsigned permitted_;
  IntraChromaCoding chroma_;
  std::array<ModeCandidate, 5> candidates_;  // By Intra16x16PredMode; then Intra 4x4.
};

}  // namespace jvt
