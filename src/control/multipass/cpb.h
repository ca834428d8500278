// A model of the decoder's coded picture buffer (H.264 Annex C): when each picture arrives over a
// channel of fixed rate, and when it is due. Times are milliseconds, in multiples of 1/1024.
#pragma once

#include <cstdint>
#include <vector>

namespace jvt {

struct CPBUnit {
  double finalArrival = 0;  // Of its last bit.
  double removal = 0;
  uint32_t bits = 0;

  // How long the complete picture waits in the buffer; negative when it is late (an underflow).
  double msecInCPB() const { return removal - finalArrival; }
};

// The pictures that are not whole when they are due, and the most bits that one of them then still
// lacks: at least 1, since a late picture lacks a bit at the least.
struct CPBUnderflows {
  uint64_t pictures = 0;
  uint64_t worstBits = 0;
};

class CPB {
 public:
  // `bit_rate` is positive. A constant-rate channel never pauses; a variable-rate one sends no
  // picture earlier than one buffer length before it is due.
  CPB(double bit_rate, double size_in_bits, bool is_cbr, double frame_period_ms);

  double bitsPerMs() const { return bits_per_ms_; }
  double sizeInBits() const { return size_in_bits_; }
  double sizeInMs() const { return size_in_ms_; }  // Also the delay before the first removal.
  const std::vector<CPBUnit>& units() const { return units_; }

  void Clear() { units_.clear(); }

  CPBUnderflows Underflows() const;

  // Adds the next picture in decoding order, due `period_ms` after the one before (one frame period
  // if that is not positive). Returns its wait, rounded; a negative one is an underflow.
  int AddUnit(uint32_t bits, double period_ms = 0);

  // Computes the units from `first` (> 0) on again, as if the one before had arrived just in time.
  void ReplayFrom(int first);

 private:
  void SetRates(double bit_rate, double size_in_bits, bool is_cbr);
  double FinalArrival(const CPBUnit& unit, double channel_free) const;

  double bits_per_ms_ = 0;
  double ms_per_bit_ = 0;
  double size_in_bits_ = 0;
  double size_in_ms_ = 0;
  bool is_cbr_ = false;
  double frame_period_ms_;
  std::vector<CPBUnit> units_;
};

}  // namespace jvt
