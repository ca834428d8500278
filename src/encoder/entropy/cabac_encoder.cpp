/*
 * Drives the less frequent steps of the arithmetic coder: starting a code, passing on finished
 * 32-bit words, the terminating bin and the flush. Bits leave `low` in CabacQueueBits, reach
 * CabacPutWord and wait there until a carry can no longer change them. The start comes first, and
 * a flush follows a terminating bin of 1.
 */
#include "encoder/entropy/cabac_encoder.h"

namespace jvt {
namespace {

constexpr uint32_t kAllOnes = UINT32_MAX;

// A carry of 1 runs through the words of all ones: with 5 held and two of those behind it, 6, 0
// and 0 are written.
void ReleaseHeldWords(CabacOutput& output, uint32_t carry) {
  for (uint32_t word = output.heldWord; output.outstanding > 0; --output.outstanding) {
    output.writer->WriteBits(word + carry, kCabacWordBits);
    word = kAllOnes;
  }
}

}  // namespace

void CabacStartEncoder(CabacEncoder& encoder, BitWriter& writer) {
  writer.AlignWith(true);
  encoder.interval = {};
  encoder.output = {.writer = &writer};
}

// The first word of a code is never all ones, because codILow starts below 510.
void CabacPutWord(uint64_t word, CabacOutput& output) {
  if (word != kAllOnes) {
    ReleaseHeldWords(output, static_cast<uint32_t>(word >> kCabacWordBits));
    output.heldWord = static_cast<uint32_t>(word);
  }
  ++output.outstanding;
}

void CabacEncodeDecision(CabacEncoder& encoder, bool bin, int context) {
  CabacInterval interval = encoder.interval;
  CabacEncodeDecision(interval, encoder.output, bin, encoder.contexts[context]);
  encoder.interval = interval;
}

void CabacEncodeTerminate(CabacEncoder& encoder, bool bin) {
  CabacInterval& interval = encoder.interval;
  interval.range -= kCabacTerminateRange;
  if (bin) {
    // A bin of 1 takes the top of the interval.
    interval.low += interval.range;
    interval.range = kCabacTerminateRange;
  }
  ++interval.bins;
  CabacRenormalise(interval, encoder.output);
}

void CabacFlush(CabacEncoder& encoder) {
  // The queue and the top bit of codILow.
  const int count = encoder.interval.queued + 1;
  const uint64_t bits = encoder.interval.low >> (kCabacRangeBits - 1);
  ReleaseHeldWords(encoder.output, static_cast<uint32_t>(bits >> count));
  encoder.output.writer->WriteBits(static_cast<uint32_t>(bits), count);
  encoder.interval = {.bins = encoder.interval.bins};
}

}  // namespace jvt
