// The binarisations of H.264 9.3.2, for the CABAC writers of the macroblock layer.
#pragma once

#include <cstddef>

#include "encoder/entropy/cabac_encoder.h"

namespace jvt {

// Encodes a run of bins with the interval in registers, and hands it back at the end of its scope.
// The encoder must not be used in another way meanwhile.
class CabacBinWriter {
 public:
  [[gnu::always_inline]] explicit CabacBinWriter(CabacEncoder& encoder)
      : encoder_(encoder), interval_(encoder.interval) {}
  CabacBinWriter(const CabacBinWriter&) = delete;
  CabacBinWriter& operator=(const CabacBinWriter&) = delete;
  [[gnu::always_inline]] ~CabacBinWriter() { encoder_.interval = interval_; }

  // Returns the bin, so that a binarisation can branch on what it has just written.
  [[gnu::always_inline]] bool Write(bool bin, size_t context) {
    CabacEncodeDecision(interval_, encoder_.output, bin, encoder_.contexts[context]);
    return bin;
  }

  // Bin 1 uses `tail`, and the later bins the model after it.
  [[gnu::always_inline]] void CabacWriteUnary(int value, size_t first, size_t tail) {
    size_t context = first;
    for (int bin = 0; Write(bin < value, context); ++bin) context = tail + (bin > 0);
  }

  // Up to `limit` ones, and a zero if they are fewer; bin n uses context_of(n). Returns whether the
  // value reached the limit.
  template <typename ContextOf>
  [[gnu::always_inline]] bool CabacWriteTruncatedUnary(int value, int limit, ContextOf context_of) {
    for (int bin = 0; bin < limit; ++bin) {
      if (!Write(bin < value, context_of(bin))) return false;
    }
    return true;
  }

  // The k-th order Exp-Golomb suffix in bypass bins, for values that fit 16 bits.
  [[gnu::always_inline]] void CabacWriteExpGolombBypass(uint32_t value, int k) {
    const uint32_t biased = value + (1u << k);
    const int suffix_bins = HighestBit(biased);
    const int ones = suffix_bins - k;
    CabacEncodeBypass(interval_, encoder_.output, (2u << ones) - 2, ones + 1);
    CabacEncodeBypass(interval_, encoder_.output, biased - (1u << suffix_bins), suffix_bins);
  }

  [[gnu::always_inline]] void WriteSign(int value) {
    CabacEncodeBypass(interval_, encoder_.output, value < 0 ? 1 : 0);
  }

 private:
  CabacEncoder& encoder_;
  CabacInterval interval_;
};

}  // namespace jvt
