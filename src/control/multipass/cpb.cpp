/*
 * Keeps the pictures as a chain in which each arrival depends on the one before. AddUnit extends
 * the chain, ReplayFrom recomputes its tail, and both go through FinalArrival so that they follow
 * the same rule. Underflows only reads the resulting waits.
 */
#include "control/multipass/cpb.h"

#include <algorithm>
#include <cmath>

#include "control/rate_math.h"

namespace jvt {

CPB::CPB(double bit_rate, double size_in_bits, bool is_cbr, double frame_period_ms)
    : frame_period_ms_(RoundToNearest1024th(frame_period_ms)) {
  SetRates(bit_rate, size_in_bits, is_cbr);
}

void CPB::SetRates(double bit_rate, double size_in_bits, bool is_cbr) {
  bits_per_ms_ = bit_rate * 0.001;
  ms_per_bit_ = 1 / bits_per_ms_;
  size_in_bits_ = size_in_bits;
  size_in_ms_ = RoundToNearest1024th(size_in_bits * ms_per_bit_);
  is_cbr_ = is_cbr;
}

// At 1000 bits per ms with a 1000 ms buffer, a variable-rate picture of 40,000 bits due at 1500
// starts at 500 if the channel is free at 300, and arrives at 540.
double CPB::FinalArrival(const CPBUnit& unit, double channel_free) const {
  const double start = is_cbr_ ? channel_free : std::max(channel_free, unit.removal - size_in_ms_);
  return start + RoundToNearest1024th(unit.bits * ms_per_bit_);
}

int CPB::AddUnit(uint32_t bits, double period_ms) {
  CPBUnit unit{.removal = size_in_ms_, .bits = bits};
  double channel_free = 0;
  if (!units_.empty()) {
    const double period = period_ms > 0 ? RoundToNearest1024th(period_ms) : frame_period_ms_;
    unit.removal = RoundToNearest1024th(units_.back().removal + period);
    channel_free = units_.back().finalArrival;
  }
  unit.finalArrival = FinalArrival(unit, channel_free);
  units_.push_back(unit);
  return TruncateToInt(unit.msecInCPB() + 0.5);
}

CPBUnderflows CPB::Underflows() const {
  CPBUnderflows found;
  for (const CPBUnit& unit : units_) {
    if (unit.msecInCPB() >= 0) continue;
    ++found.pictures;
    const double missing = std::max(1.0, std::round(-unit.msecInCPB() * bits_per_ms_));
    found.worstBits = std::max(found.worstBits, static_cast<uint64_t>(missing));
  }
  return found;
}

void CPB::ReplayFrom(int first) {
  // Removal times and sizes stay as they are; only arrivals change. This forgets any delay built
  // up earlier.
  units_[first - 1].finalArrival = units_[first - 1].removal;
  for (size_t i = first; i < units_.size(); ++i) {
    units_[i].finalArrival = FinalArrival(units_[i], units_[i - 1].finalArrival);
  }
}

}  // namespace jvt
