// The CABAC arithmetic encoder (H.264 9.3.4).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "core/bits.h"
#include "core/entropy/cabac_contexts.h"
#include "encoder/entropy/bit_writer.h"

namespace jvt {

// Where the bits go that have left codILow. A later carry can still raise them, so the last word
// and the words of all ones behind it are held back; what the writer has been given is final, and
// a bookmark of the writer stays good whatever is encoded after it.
struct CabacOutput {
  BitWriter* writer = nullptr;
  uint32_t heldWord = 0;
  uint32_t outstanding = 0;  // Words held back, heldWord included.
};

// The state that changes with every bin. A routine that encodes many bins works on a local copy,
// which lives in registers, and assigns it back.
struct CabacInterval {
  // Nine bits of codILow, above them the `queued` bits that renormalising has pushed out, and above
  // those a carry. The standard's tenth bit, whose first value is never written, is that carry.
  uint64_t low = 0;
  uint32_t range = kCabacInitialRange;
  int queued = 0;  // Below kCabacWordBits between bins.
  // Decision, bypass and terminating bins since the start: what a decoder's DecodeBin() is called
  // for, which H.264 7.4.2.10 bounds per picture.
  uint64_t bins = 0;
};

inline constexpr int kCabacWordBits = 32;

// A plain value: a copy, with a copy of its writer, is all that a trial encode has to put back.
struct CabacEncoder {
  CabacContextTable contexts;
  CabacInterval interval;
  CabacOutput output;
};

// Aligns the writer with cabac_alignment_one_bit and starts a code. The contexts are left alone.
void CabacStartEncoder(CabacEncoder& encoder, BitWriter& writer);

// Ends the code after a terminating bin of 1, all but its last bit: that is the stop bit, which
// WriteTrailingBits adds. The count of bins stays.
void CabacFlush(CabacEncoder& encoder);

// The writer's bits and those that are held back. It grows by exactly what the bins cost.
inline size_t CabacBitsWritten(const CabacEncoder& encoder) {
  return encoder.output.writer->BitsWritten() +
         size_t{encoder.output.outstanding} * kCabacWordBits + encoder.interval.queued;
}

inline uint64_t CabacBinsCoded(const CabacEncoder& encoder) { return encoder.interval.bins; }

// Takes 32 bits and the carry above them.
[[gnu::cold]] void CabacPutWord(uint64_t word, CabacOutput& output);

[[gnu::always_inline]] inline void CabacQueueBits(CabacInterval& interval, CabacOutput& output,
                                                  int count) {
  interval.queued += count;
  if (interval.queued < kCabacWordBits) [[likely]]
    return;
  interval.queued -= kCabacWordBits;
  const int kept = interval.queued + kCabacRangeBits;
  CabacPutWord(interval.low >> kept, output);
  interval.low &= (uint64_t{1} << kept) - 1;
}

[[gnu::always_inline]] inline void CabacRenormalise(CabacInterval& interval, CabacOutput& output) {
  const int shift = kCabacRangeBits - 1 - HighestBit(interval.range);
  interval.range <<= shift;
  interval.low <<= shift;
  CabacQueueBits(interval, output, shift);
}

[[gnu::always_inline]] inline void CabacEncodeDecision(CabacInterval& interval, CabacOutput& output,
                                                       bool bin, CabacContext& context) {
  const CabacStateRow& row = kCabacStateRows[context.state];
  const uint32_t is_lps = (context.state ^ static_cast<uint32_t>(bin)) & 1;
  const uint32_t lps_mask = 0 - is_lps;
  const uint32_t range_lps = row.rangeLps[size_t{interval.range >> 6} - 4];
  const uint32_t range_mps = interval.range - range_lps;
  interval.low += range_mps & lps_mask;
  interval.range = range_mps ^ ((range_mps ^ range_lps) & lps_mask);
  context = row.next[is_lps];
  ++interval.bins;
  CabacRenormalise(interval, output);
}

inline constexpr int kCabacMaxBypassBins = 20;  // What `low` has room for above a full queue.

// The `count` low bits of `bins` as bypass bins, most significant first.
[[gnu::always_inline]] inline void CabacEncodeBypass(CabacInterval& interval, CabacOutput& output,
                                                     uint32_t bins, int count = 1) {
  assert(count <= kCabacMaxBypassBins && bins >> count == 0);
  interval.low = (interval.low << count) + uint64_t{bins} * interval.range;
  interval.bins += count;
  CabacQueueBits(interval, output, count);
}

// A single bin, with model `context` of the encoder's table.
void CabacEncodeDecision(CabacEncoder& encoder, bool bin, int context);

void CabacEncodeTerminate(CabacEncoder& encoder, bool bin);

}  // namespace jvt
