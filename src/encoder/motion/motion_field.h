// A picture's motion as the coarse pass found it, and how each macroblock was then coded.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/mb_types.h"
#include "core/motion_records.h"
#include "encoder/rd_cost.h"

namespace jvt {

struct MotionCost {
  uint32_t total = kNoCost;
  uint16_t sad = UINT16_MAX;
  uint16_t rate = UINT16_MAX;
};

inline constexpr MotionVector kNoVector = {INT16_MAX, INT16_MAX};

// The 16x16 motion of one macroblock; the arrays are by list.
struct MotionFieldEntry {
  std::array<uint8_t, 2> refIdx = {kNoRef, kNoRef};
  PredMode predMode = PredMode::kNone;  // kNone: no usable motion was found.
  std::array<MotionVector, 2> mv = {kNoVector, kNoVector};
  std::array<MotionCost, 2> cost;
  MotionCost biCost;
};

// The outcome of one macroblock's mode decision.
struct MbModeEntry {
  MbClass mbClass = MbClass::kUnset;
  RdCost interCost;  // Of the best inter candidate, even if an intra one was better.

  bool IsInter() const { return mbClass != MbClass::kUnset && !IsIntra(mbClass); }
  bool IsSkipped() const { return IsSkip(mbClass); }
};

// An entry with no motion: no reference, no vector, no cost.
constexpr void ResetMotionFieldEntry(MotionFieldEntry& entry) { entry = MotionFieldEntry{}; }

// Notes how the macroblock was coded; the flags that the entry answers follow from its class.
constexpr void SetMbModeEntry(MbModeEntry& entry, MbClass mb_class, RdCost inter_cost) {
  entry = {mb_class, inter_cost};
}

inline constexpr int kNoNeighbour = -1;

// Left, above, above right, above left; none outside the picture and before address `first`.
constexpr std::array<int, 4> NeighbourAddresses(int mb_addr, int first, int width_in_mbs) {
  const int x = mb_addr % width_in_mbs, above = mb_addr - width_in_mbs;
  const auto if_there = [first](bool in_picture, int address) {
    return in_picture && address >= first ? address : kNoNeighbour;
  };
  return {if_there(x > 0, mb_addr - 1), if_there(true, above),
          if_there(x + 1 < width_in_mbs, above + 1), if_there(x > 0, above - 1)};
}

// The coarse pass writes every entry before the picture is coded. A slice job then refines the
// entries of its own macroblocks, and writes their mode entries.
class MotionField {
 public:
  MotionField(int width_in_mbs, int height_in_mbs);

  // Forgets the picture that the field described.
  void Reset();

  int WidthInMbs() const { return width_in_mbs_; }
  int MbCount() const { return static_cast<int>(entries_.size()); }

  MotionFieldEntry& GetEntry(int mb_addr) { return entries_[mb_addr]; }
  const MotionFieldEntry& GetEntry(int mb_addr) const { return entries_[mb_addr]; }
  const MbModeEntry& GetModeEntry(int mb_addr) const { return mode_entries_[mb_addr]; }
  void SetModeEntry(int mb_addr, MbClass mb_class, RdCost inter_cost) {
    SetMbModeEntry(mode_entries_[mb_addr], mb_class, inter_cost);
  }

  // The entries at those neighbours' addresses, or null.
  std::array<const MotionFieldEntry*, 4> GetNeighbourEntries(int mb_addr, int first) const;

  // The share of the macroblocks that were coded as skipped.
  double GetSkippedShare() const;

  // Sets meanCost and costSum from the entries.
  void ComputeMeanCost();

  static constexpr uint32_t kNotComputed = UINT32_MAX;
  uint32_t meanCost = kNotComputed;     // The rounded mean SAD of the entries that have motion.
  uint32_t precompCost = kNotComputed;  // The same as the look-ahead found it, on source pictures.
  uint32_t costSum = 0;                 // The SADs that meanCost is the mean of.

 private:
  int width_in_mbs_;
  std::vector<MotionFieldEntry> entries_;
  std::vector<MbModeEntry> mode_entries_;
};

}  // namespace jvt
