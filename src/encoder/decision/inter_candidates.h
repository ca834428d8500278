// The inter candidates that the options give a P or a B slice.
#pragma once

#include <memory>
#include <vector>

#include "encoder/comp_params.h"
#include "encoder/decision/mode_candidate.h"
#include "encoder/motion/integer_search.h"

namespace jvt {

// Of a B slice: every type but the direct one.
inline constexpr int kMaxPartitionCandidates = kBMbTypeCount - 1;

// What the options leave out is null.
struct InterCandidates {
  // Throws std::bad_alloc.
  InterCandidates(const compParams& params, SliceType slice_type);

  std::unique_ptr<ModeCandidate> skip;
  std::unique_ptr<ModeCandidate> direct;
  // In the order of their searches; the 8x8 type is last. In B, none that predicts a half in the
  // forbidden mode.
  std::vector<ModeCandidate> partitions;
  // If set, that last one keeps its quadrants whole, and this is tried only if it ranks well.
  std::unique_ptr<ModeCandidate> sub8x8;
  SearchOptions searchOptions;
};

}  // namespace jvt
