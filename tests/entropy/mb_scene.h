// A slice of a small picture, as much of it as entropy coding sees, and random macroblocks for it.
#pragma once

#include <array>
#include <random>
#include <vector>

#include "core/entropy/cavlc_codes.h"
#include "core/entropy/mb_syntax.h"
#include "core/mb_context.h"

namespace jvt::test {

struct SliceSetup {
  SliceType type;
  bool cabac;
  std::array<int, 2> maxRefIdx{};
};

// MbScene::Enter ties its context to these parts, so the object has to stay in place for as long
// as the scene is on it.
struct Macroblock {
  MbTypeInfo type;
  MbPredInfo pred;
  MbCoeffLevels levels{};
};

class MbScene {
 public:
  static constexpr int kWidth = 5;
  static constexpr int kFirstMb = 2;  // The slice starts in the middle of a row.

  explicit MbScene(const SliceSetup& setup) {
    context.PicWidthInMbs = kWidth;
    context.sliceType = setup.type;
    context.entropy_coding_mode_flag = setup.cabac;
    context.direct_8x8_inference_flag = setup.maxRefIdx[0] % 2 == 0;
    context.num_ref_idx_active_minus1 = setup.maxRefIdx;
  }

  // Moves on to the slice's next macroblock, whose records are those of `mb`.
  void Enter(Macroblock& mb) {
    const int index = count_++;
    // The six records form a ring of the current macroblock and the five before it. Index 7 takes
    // over the slot of index 1, while index 2, the one above it, is still intact.
    const auto record = [this](int i) { return &records_[i % records_.size()]; };
    SetMbAddress(kFirstMb + index, context);
    SetMbContextRecords(mb.type, mb.pred, *record(index), mb.levels, nullptr, context);
    context.nbPrev = index > 0 ? record(index - 1) : nullptr;
    // The previous macroblock is the left neighbour except at the start of a row: index 3 has
    // address 5 and column 0, so it has an nbPrev but no nbA.
    context.nbA = context.mbX > 0 ? context.nbPrev : nullptr;
    context.nbB = index >= kWidth ? record(index - kWidth) : nullptr;
    InitMbNeighbourInfo(true, *context.nbCur);
  }

  MbContext context;

 private:
  std::array<MbNeighbourInfo, kWidth + 1> records_{};
  int count_ = 0;
};

// Every type, with values that are mostly small and now and then at the ends of their ranges.
class MbMaker {
 public:
  MbMaker(const MbContext& slice, uint32_t seed) : slice_(slice), random_(seed) {}

  Macroblock Next() {
    Macroblock mb;
    const int first_intra = FirstIntraMbType(slice_.sliceType);
    if (first_intra > 0 && OneIn(5)) {
      mb.type.mbClass = slice_.sliceType == SliceType::kB ? MbClass::kBSkip : MbClass::kPSkip;
      return mb;
    }
    const int intra_type = OneIn(2) ? kMbINxN : Between(1, kMbIPcm - 1);
    const bool intra = first_intra == 0 || OneIn(4);
    const int inter_type = intra || OneIn(3) ? first_intra - 1 : Between(0, first_intra - 1);
    SplitMbType(slice_.sliceType, intra ? first_intra + intra_type : inter_type, mb.type);
    const int sub_types = mb.type.mbClass == MbClass::kB ? kBSubMbTypeCount : kPSubMbTypeCount;
    for (uint8_t& sub_mb_type : mb.type.sub_mb_type) sub_mb_type = Between(0, sub_types - 1);
    // The order matters: the sub-types have to be set before the records are laid out from the
    // type, and FillPrediction then walks those records.
    SetMbPrediction(slice_.direct_8x8_inference_flag, mb.type, mb.pred);
    FillPrediction(mb);
    SplitCodedBlockPattern(OneIn(4) ? 0 : Between(0, 47), mb.type);
    // Without a residual the delta is not coded, so a nonzero one would be lost and the comparison
    // with the parsed macroblock would fail.
    if (HasResidual(mb.type) && OneIn(2)) mb.type.mb_qp_delta = Between(-26, 25);
    FillLevels(mb.levels);
    return mb;
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  int Value(int largest) {
    if (OneIn(50)) return OneIn(2) ? largest : -largest;
    // The bound is a power of two, mostly 16 or less. At the top, 1 << 15 is 32768, which std::min
    // brings back to `largest`.
    const int limit = std::min(largest, 1 << (OneIn(5) ? Between(0, 15) : Between(0, 4)));
    return Between(-limit, limit);
  }

  void FillPrediction(Macroblock& mb) {
    mb.pred.intra_chroma_pred_mode = Between(0, 3);
    for (uint8_t& flag : mb.pred.prev_intra4x4_pred_mode_flag) flag = OneIn(2);
    for (uint8_t& mode : mb.pred.rem_intra4x4_pred_mode) mode = Between(0, 7);
    const bool ref0 = mb.type.mbClass == MbClass::kP && mb.type.mbTypeInClass == kMbP8x8Ref0;
    const PartitionLayout& layout = LayoutOf(mb.pred.records[0].partitionShape);
    for (int list = 0; list < 2; ++list) {
      int ref_idx = 0;
      for (int index = 0; index < mb.pred.recordCount; ++index) {
        MotionRecord& record = mb.pred.records[index];
        if (!UsesList(record.predMode, list)) continue;
        // A reference index belongs to a whole 8x8 quarter. Records that start at block 0, 4, 8 or
        // 12 draw a new one, and the smaller partitions behind them repeat it. With kMbP8x8Ref0 it
        // stays 0.
        if (layout.firstBlock[index] % 4 == 0 && !ref0) {
          ref_idx = Between(0, slice_.num_ref_idx_active_minus1[list]);
        }
        record.refIdx[list] = ref_idx;
        record.mv[list] = MakeMv(Value(INT16_MAX), Value(INT16_MAX));
      }
    }
  }

  void FillBlock(std::span<int16_t> block, int density) {
    const int largest = slice_.entropy_coding_mode_flag ? INT16_MAX : kMaxCavlcLevel;
    const int share = OneIn(4) ? Between(0, 16) : density;
    const bool quiet = OneIn(2);
    for (int16_t& level : block) {
      // A share of 0 leaves the block empty and one of 16 fills it.
      if (Between(1, 16) > share) continue;
      // In a quiet block about three in four of the chosen levels become 1 or -1, which brings out
      // the trailing ones of CAVLC. A zero is replaced, so that `share` alone decides how many
      // levels are coded.
      level = quiet && !OneIn(4) ? 0 : Value(largest);
      if (level == 0) level = OneIn(2) ? 1 : -1;
    }
  }

  void FillLevels(MbCoeffLevels& levels) {
    const int density = OneIn(2) ? Between(0, 2) : Between(0, 16);
    FillBlock(levels.lumaDc, density);
    for (auto& block : levels.luma) FillBlock(block, density);
    for (int plane = 0; plane < 2; ++plane) {
      FillBlock(levels.chromaDc[plane], density);
      for (auto& block : levels.chromaAc[plane]) FillBlock(block, density);
    }
  }

  const MbContext& slice_;
  std::mt19937 random_;
};

}  // namespace jvt::test
