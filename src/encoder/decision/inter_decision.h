// The choice among the skipped, direct and partitioned codings of a P or B macroblock.
#pragma once

#include <cstdint>

#include "encoder/comp_params.h"
#include "encoder/decision/coded_motions.h"
#include "encoder/decision/inter_candidates.h"
#include "encoder/decision/mode_candidate.h"
#include "encoder/decision/partition_search.h"

namespace jvt {

struct BestTwo {
  Contender best;
  Contender second;

  // Among equals the earlier stays ahead.
  void Offer(const Contender& contender) {
    if (CompareRdCost(contender.cost, best.cost)) {
      second = best;
      best = contender;
    } else if (CompareRdCost(contender.cost, second.cost)) {
      second = contender;
    }
  }
};

class InterModeDecision {
 public:
  // Throws std::bad_alloc.
  explicit InterModeDecision(const compParams& params);

  // The first step for every macroblock. With `skip_only` the direct candidate is not tried.
  BestTwo EvalSkipDirect(const MbTrial& trial, bool skip_only);

  // Searches the motion of the partitioned types, and codes on trial those for which it costs
  // least. Returns the best of them and `incumbent`.
  Contender DecideInterPartition(const MbTrial& trial, const Contender& incumbent);

 private:
  InterCandidates& CandidatesFor(const MbContext& mb) {
    return mb.sliceType == SliceType::kB ? b_candidates_ : p_candidates_;
  }
  Contender TryDirect(const MbTrial& trial, ModeCandidate& direct, ModeCandidate* skip);
  uint32_t RankPartitions(EncoderMbContext& mb, InterCandidates& candidates);
  Contender TryPartition(const MbTrial& trial, ModeCandidate& candidate, const RdCost& to_beat);

  InterCandidates p_candidates_;
  InterCandidates b_candidates_;
  PartitionSearch search_;
  CodedMotions coded_motions_;
  const int trial_count_;
};

}  // namespace jvt
