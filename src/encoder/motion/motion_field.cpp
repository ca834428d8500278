#include "encoder/motion/motion_field.h"

#include <algorithm>

namespace jvt {

MotionField::MotionField(int width_in_mbs, int height_in_mbs)
    : width_in_mbs_(width_in_mbs),
      entries_(width_in_mbs * height_in_mbs),
      mode_entries_(entries_.size()) {}

void MotionField::Reset() {
  std::fill(entries_.begin(), entries_.end(), MotionFieldEntry{});
  std::fill(mode_entries_.begin(), mode_entries_.end(), MbModeEntry{});
  meanCost = precompCost = kNotComputed;
}

std::array<const MotionFieldEntry*, 4> MotionField::GetNeighbourEntries(int mb_addr,
                                                                        int first) const {
  const int x = mb_addr % width_in_mbs_, above = mb_addr - width_in_mbs_;
  const auto entry = [&](bool in_picture, int address) {
    return in_picture && address >= first ? &entries_[address] : nullptr;
  };
  return {entry(x > 0, mb_addr - 1), entry(true, above), entry(x + 1 < width_in_mbs_, above + 1),
          entry(x > 0, above - 1)};
}

double MotionField::GetSkippedShare() const {
  const auto skipped = std::count_if(mode_entries_.begin(), mode_entries_.end(),
                                     [](const MbModeEntry& entry) { return entry.IsSkipped(); });
  return static_cast<double>(skipped) / MbCount();
}

void MotionField::ComputeMeanCost() {
  uint64_t sum = 0, count = 0;
  for (const MotionFieldEntry& entry : entries_) {
    if (entry.predMode == PredMode::kNone) continue;
    const int list = entry.predMode == PredMode::kList1 ? 1 : 0;
    sum += entry.predMode == PredMode::kBi ? entry.biCost.sad : entry.cost[list].sad;
    ++count;
  }
  meanCost = count > 0 ? static_cast<uint32_t>((sum + count / 2) / count) : 0;
}

}  // namespace jvt
