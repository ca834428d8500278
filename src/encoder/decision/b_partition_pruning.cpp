#include "encoder/decision/b_partition_pruning.h"

#include <algorithm>

namespace jvt {
namespace {

// A half that costs 50 for each sample is matched too badly to be combined with another.
constexpr uint32_t kMaxHalfCost = 6400;
constexpr int kBi = 2;

// In the numbering of Half::allowed.
constexpr int IndexOf(PredMode mode) {
  return static_cast<int>(mode) - static_cast<int>(PredMode::kList0);
}

}  // namespace

bool BPartitionPruning::Allows(const InterMbType& type) const {
  if (type.recordCount != 2) return true;
  for (int part = 0; part < 2; ++part) {
    const Half& half = halves_[type.shape == PartitionShape::k8x16][part];
    if (!half.allowed[IndexOf(type.predMode[part])]) return false;
  }
  return true;
}

void BPartitionPruning::Note(const InterMbType& type, std::span<const uint32_t> costs) {
  if (type.recordCount != 2 || type.predMode[0] != type.predMode[1]) return;
  const int mode = IndexOf(type.predMode[0]);
  for (int part = 0; part < 2; ++part) {
    Half& half = halves_[type.shape == PartitionShape::k8x16][part];
    if (mode == kBi) {
      half.NoteBi(costs[part]);
    } else {
      half.NoteList(mode, costs[part]);
    }
  }
}

// Once both lists are known, one that costs more than twice the other is out.
void BPartitionPruning::Half::NoteList(int list, uint32_t cost) {
  listCost[list] = cost;
  allowed[list] &= cost != kNoCost;
  if (list == 0) return;
  for (int own = 0; own < 2; ++own) {
    allowed[own] &= listCost[own] < kMaxHalfCost && listCost[own] <= 2 * listCost[1 - own];
  }
}

// Both lists together must be a fifth better than the better one alone.
void BPartitionPruning::Half::NoteBi(uint32_t cost) {
  allowed[kBi] = allowed[0] && allowed[1] && cost < kMaxHalfCost &&
                 std::min(listCost[0], listCost[1]) >= cost * 12 / 10;
}

}  // namespace jvt
