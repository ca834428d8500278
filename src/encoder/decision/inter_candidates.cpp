/*
 * Turns the encoder options into the set of inter candidates for one slice type. Skip and direct
 * are made first, then the partitioned types in search order without those in a forbidden mode,
 * and last the search options. That final step looks at the end of the partition list, so it
 * relies on the 8x8 type being last wherever it is offered.
 */
#include "encoder/decision/inter_candidates.h"

#include <span>

#include "encoder/decision/partition_search.h"

namespace jvt {
namespace {

constexpr uint8_t PInterCandidateOrder[] = {kMbP16x16, kMbP16x8, kMbP8x16, kMbP8x8};

// 16x16, 16x8, 8x16, 8x8. Within a shape, list 0, list 1 and both come before the mixed types.
constexpr uint8_t BInterCandidateOrder[kMaxPartitionCandidates] = {
    1, 2, 3, 4, 6, 20, 8, 12, 10, 14, 16, 18, 5, 7, 21, 9, 13, 11, 15, 17, 19, kMbB8x8};
constexpr size_t kB16x16TypeCount = 3;

std::span<const uint8_t> PartitionTypes(const compParams& params, bool is_b) {
  const bool fast = params.interDecision == InterDecision::kFast;
  const std::span<const uint8_t> p_types = PInterCandidateOrder, b_types = BInterCandidateOrder;
  if (!is_b) return fast || params.interP16x16Only ? p_types.first(1) : p_types;
  if (fast || params.interB16x16Only) return b_types.first(kB16x16TypeCount);
  // Dropping the last entry removes just the 8x8 type.
  return params.tryBSubMode ? b_types : b_types.first(b_types.size() - 1);
}

// Whether either half of a B type is predicted in the mode that the options forbid.
bool PredictsInForbiddenMode(const compParams& params, uint8_t b_type) {
  const ForbiddenPredMode forbidden = params.forbiddenPredModeInB;
  const InterMbType& type = kBMbTypes[b_type];
  return Forbids(forbidden, type.predMode[0]) || Forbids(forbidden, type.predMode[1]);
}

}  // namespace

InterCandidates::InterCandidates(const compParams& params, SliceType slice_type) {
  const bool is_b = slice_type == SliceType::kB;
  const MbClass own_class = is_b ? MbClass::kB : MbClass::kP;
  const auto make = [&](MbClass mb_class, uint8_t type) {
    auto candidate = std::make_unique<ModeCandidate>();
    InitInterCandidate(mb_class, type, params.direct_8x8_inference_flag, *candidate);
    return candidate;
  };

  // Fast decision leaves both skip and direct null, whatever their own options say.
  if (params.interDecision != InterDecision::kFast) {
    if (is_b ? params.tryBSkippedMode : params.tryPSkippedMode) {
      skip = make(is_b ? MbClass::kBSkip : MbClass::kPSkip, 0);
    }
    if (is_b && params.tryDirectMode) direct = make(MbClass::kB, kMbBDirect16x16);
  }

  const std::span<const uint8_t> types = PartitionTypes(params, is_b);
  // Reserving for all types, even those filtered out below, means that no candidate is moved while
  // the list grows.
  partitions.reserve(types.size());
  for (const uint8_t type : types) {
    if (is_b && PredictsInForbiddenMode(params, type)) continue;
    InitInterCandidate(own_class, type, params.direct_8x8_inference_flag,
                       partitions.emplace_back());
  }

  if (is_b) searchOptions.forbiddenInB = params.forbiddenPredModeInB;
  // The list must not be empty here. If its last type is not the 8x8 one, there are no quadrants
  // to split, and the follow-up below is ruled out as well.
  searchOptions.noSub8x8 = !partitions.back().typeInfo.HasSubMbTypes() ||
                           (is_b ? params.onlySubMbIs8x8InB : params.onlySubMbIs8x8InP);
  // A search that never splits a quadrant would only find the same again.
  searchOptions.sub8x8Later = params.interPruning == InterPruning::kTry8x8First &&
                              !searchOptions.noSub8x8 && SearchesSub8x8(params.interDecision);
  // The flag implies that the 8x8 type survived the filter, so the last of the types is the same
  // one as the last partition. It gets a candidate of its own, which leaves the result with whole
  // quadrants intact.
  if (searchOptions.sub8x8Later) sub8x8 = make(own_class, types.back());
}

}  // namespace jvt
