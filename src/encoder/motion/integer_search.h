// The partition-by-partition motion search: a whole-sample pattern, then refinement to a quarter
// sample, for every shape down to 4x4. It serves any interDecision but the fast one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "encoder/comp_params.h"
#include "encoder/encoder_mb_context.h"
#include "encoder/motion/mv_predictors.h"
#include "encoder/motion/ref_search_record.h"
#include "encoder/motion/search_pattern.h"
#include "encoder/motion/search_settings.h"

namespace jvt {

struct SearchOptions {
  bool noSub8x8 = false;     // Nothing smaller than 8x8 is searched in this macroblock.
  bool sub8x8Later = false;  // Likewise, until AllowSub8x8.
  // The mode in which no quadrant of a B macroblock is predicted.
  ForbiddenPredMode forbiddenInB = ForbiddenPredMode::kNone;
};

// Belongs to one slice context.
class IntegerSearchContext {
 public:
  // Throws std::bad_alloc.
  explicit IntegerSearchContext(const compParams& params);

  // Once for a macroblock, when its source samples and lambda are set; which candidate is committed
  // does not matter. Forgets the last macroblock. May refine the macroblock's MotionFieldEntry.
  void SetUpIntegerSearch(const SearchOptions& options, const EncoderMbContext& mb);

  void AllowSub8x8() { options_.sub8x8Later = false; }

  // Finds the motion of the committed candidate, of which only the class and the type within it
  // need be set: lays out predInfo, chooses the sub_mb_types of an 8x8 type, and fills predInfo and
  // `mb.motion`. Returns the sum of the costs (SAD plus vector rate).
  uint32_t IntegerMotionSearchMb(EncoderMbContext& mb, PartitionCosts& costs);

 private:
  struct PartitionResult {
    MotionRecord motion;
    MvPair predicted;
    uint32_t cost = 0;
  };

  struct QuadrantResult {
    int sub_mb_type = 0;
    PartitionShape shape = PartitionShape::kAll8x8;  // With this quadrant and those before it.
    int recordCount = 0;
    uint32_t cost = kNoCost;
    std::array<PartitionResult, 4> records;
  };

  // The last bi-prediction of a partition. The mixed B types mostly ask for the same one again.
  struct BiSad {
    MvPair mv;
    std::array<uint8_t, 2> refIdx;
    uint32_t sad;
  };

  // Aims the records of the list's references at the macroblock.
  void ResetRefSearchRecords(const EncoderMbContext& mb, int list, const MvLimits& limits,
                             ListSearchPlan plan);
  uint32_t SearchQuadrants(EncoderMbContext& mb, PartitionCosts& costs);
  const QuadrantResult& ChooseSubType(EncoderMbContext& mb, PartitionShape shape, int quadrant,
                                      int first);
  void SearchSubType(EncoderMbContext& mb, int quadrant, int first, uint32_t bound,
                     QuadrantResult& result);
  PartitionResult SearchPartition(const EncoderMbContext& mb, PartitionShape shape, int index,
                                  PredMode mode);
  uint32_t BiPredictionSad(const EncoderMbContext& mb, PartitionRect rect,
                           const MotionRecord& motion);
  bool SplitsQuadrants() const { return !options_.noSub8x8 && !options_.sub8x8Later; }
  int SubTypeCount(const EncoderMbContext& mb) const;

  SearchSettings settings_;
  SearchPattern pattern_;
  std::array<std::vector<RefSearchRecord>, 2> records_;  // By list and reference index.

  SearchOptions options_;
  uint32_t lambda_mv_ = 0;
  std::array<int, 2> ref_count_{};  // The references that are searched.
  std::array<int, 2> ref_bits_{};
  std::array<BiSad, kPartitionRows> bi_sads_{};
  uint64_t known_bi_rows_ = 0;                      // One bit for each of them.
  std::array<QuadrantResult, 2> quadrant_results_;  // The best so far and the one being tried.
};

}  // namespace jvt
