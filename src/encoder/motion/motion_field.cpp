/*
 * Keeps a picture's 16x16 motion and mode decisions by macroblock address, and condenses them into
 * picture-wide figures: the share of skipped macroblocks and the mean SAD.
 */
#include "encoder/motion/motion_field.h"

#include <algorithm>

namespace jvt {

MotionField::MotionField(int width_in_mbs, int height_in_mbs)
    : width_in_mbs_(width_in_mbs),
      entries_(width_in_mbs * height_in_mbs),
      mode_entries_(entries_.size()) {}

void MotionField::Reset() {
  for (MotionFieldEntry& entry : entries_) ResetMotionFieldEntry(entry);
  std::fill(mode_entries_.begin(), mode_entries_.end(), MbModeEntry{});
  meanCost = precompCost = kNotComputed;
  costSum = 0;
}

std::array<const MotionFieldEntry*, 4> MotionField::GetNeighbourEntries(int mb_addr,
                                                                        int first) const {
  const auto [a, b, c, d] = NeighbourAddresses(mb_addr, first, width_in_mbs_);
  const auto entry = [this](int address) {
    return address == kNoNeighbour ? nullptr : &entries_[address];
  };
  return {entry(a), entry(b), entry(c), entry(d)};
}

double MotionField::GetSkippedShare() const {
  const auto skipped = std::count_if(mode_entries_.begin(), mode_entries_.end(),
                                     [](const MbModeEntry& entry) { return entry.IsSkipped(); });
  return static_cast<double>(skipped) / MbCount();
}

void MotionField::ComputeMeanCost() {
  uint64_t sum = 0, count = 0;
  for (const MotionFieldEntry& entry : entries_) {
    // An entry without motion still holds the UINT16_MAX costs of a reset, which would swamp the
    // mean.
    if (entry.predMode == PredMode::kNone) continue;
    const int list = entry.predMode == PredMode::kList1 ? 1 : 0;
    sum += entry.predMode == PredMode::kBi ? entry.biCost.sad : entry.cost[list].sad;
    ++count;
  }
  costSum = static_cast<uint32_t>(sum);
  // Adding half the count rounds to nearest: SADs of 10 and 11 give (21 + 1) / 2 = 11. A picture
  // without any motion gets 0, which stays distinct from kNotComputed.
  meanCost = count > 0 ? static_cast<uint32_t>((sum + count / 2) / count) : 0;
}

}  // namespace jvt
