// The CABAC arithmetic decoder (H.264 9.3.1.2 and 9.3.3.2).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/bit_reader.h"
#include "core/bits.h"
#include "core/entropy/cabac_contexts.h"

namespace jvt {

// The bytes of one arithmetic code. Past their end it delivers zeros.
struct CabacInput {
  std::span<const uint8_t> bytes;
  size_t fetched = 0;  // Including the zeros.
};

// The state that changes with every bin. A routine that decodes many bins works on a local copy,
// which lives in registers, and assigns it back.
//
// codIRange and codIOffset stand in bits 62 to 54 of their words; bit 63 takes the doubling of a
// bypass bin. Below codIOffset wait the bits that were read ahead, and below those a single marker
// bit. Renormalising is thus one shift, and the marker's leaving the low half calls for a refill.
struct CabacEngine {
  static constexpr int kScale = 54;

  uint64_t range = 0;
  uint64_t offset = 0;
  CabacInput* input = nullptr;
};

// One per slice context. The engine points into the record, so it stays where it was started.
struct CabacDecoder {
  CabacContextTable contexts;
  CabacEngine engine;
  CabacInput input;
  bool badValue = false;  // A syntax element since the start was out of its range.
};

// Starts the engine at the reader's next byte boundary, at the start of slice data and after PCM
// samples. The contexts are left alone. The engine reads on by itself; the reader stays behind.
void CabacStartDecoder(CabacDecoder& decoder, BitReader& reader);

// Moves the reader with which the engine was started behind the last bit of the arithmetic code.
// For use after a terminating bin of 1.
void CabacStopDecoder(const CabacDecoder& decoder, BitReader& reader);

// Bits of the input that have entered codIOffset.
inline size_t CabacBitsRead(const CabacDecoder& decoder) {
  const int read_ahead = CabacEngine::kScale - 1 - std::countr_zero(decoder.engine.offset);
  return 8 * decoder.input.fetched - read_ahead;
}

// Whether bins were decoded from beyond the end of the slice's data.
inline bool CabacDataRanOut(const CabacDecoder& decoder) {
  return CabacBitsRead(decoder) > 8 * decoder.input.bytes.size();
}

// `offset` with the next 32 bits of the input in the place of its marker.
[[gnu::cold]] uint64_t CabacRefill(uint64_t offset, CabacInput& input);

[[gnu::always_inline]] inline void CabacShiftIn(CabacEngine& engine, int bits) {
  engine.offset <<= bits;
  if (static_cast<uint32_t>(engine.offset) == 0) [[unlikely]] {
    engine.offset = CabacRefill(engine.offset, *engine.input);
  }
}

[[gnu::always_inline]] inline void CabacRenormalise(CabacEngine& engine) {
  constexpr int kTopBit = CabacEngine::kScale + kCabacRangeBits - 1;
  const int shift = kTopBit - HighestBit(engine.range);
  engine.range <<= shift;
  CabacShiftIn(engine, shift);
}

// rangeTabLPS by CabacContext::state, scaled like the engine's range. Each bin waits for the range
// that the bin before it leaves, so every step taken off that path counts.
inline constexpr auto kScaledRangeLps = [] {
  std::array<std::array<uint64_t, 4>, kCabacStateRows.size()> table{};
  for (size_t state = 0; state < table.size(); ++state) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      table[state][quarter] = uint64_t{kCabacStateRows[state].rangeLps[quarter]}
                              << CabacEngine::kScale;
    }
  }
  return table;
}();

// Which symbol comes next is what the code could not predict, so it only selects between values.
[[gnu::always_inline]] inline int CabacDecodeDecision(CabacEngine& engine, CabacContext& context) {
  const size_t state = context.state;
  const size_t quarter = (engine.range >> (CabacEngine::kScale + 6)) - 4;
  const uint64_t range_lps = kScaledRangeLps[state][quarter];
  const uint64_t range_mps = engine.range - range_lps;
  const uint64_t beyond_mps = engine.offset - range_mps;  // Wraps for the most probable symbol.
  const uint64_t is_lps = ~beyond_mps >> 63;
  engine.range = engine.offset >= range_mps ? range_lps : range_mps;
  engine.offset = std::min(engine.offset, beyond_mps);
  context = kCabacStateRows[state].next[is_lps];
  CabacRenormalise(engine);
  return static_cast<int>((state ^ is_lps) & 1);
}

[[gnu::always_inline]] inline int CabacDecodeBypass(CabacEngine& engine) {
  CabacShiftIn(engine, 1);
  // The marker keeps the two from being equal.
  const uint64_t bin = (engine.range - engine.offset) >> 63;
  engine.offset -= engine.range & (0 - bin);
  return static_cast<int>(bin);
}

// `magnitude`, negated if a bypass bin says so.
[[gnu::always_inline]] inline int CabacDecodeSign(CabacEngine& engine, int magnitude) {
  const int negative = CabacDecodeBypass(engine);
  return (magnitude ^ -negative) + negative;
}

// After a 1 the engine has to be started again before it decodes another bin.
inline bool CabacDecodeTerminate(CabacEngine& engine) {
  engine.range -= uint64_t{kCabacTerminateRange} << CabacEngine::kScale;
  if (engine.offset >= engine.range) return true;
  CabacRenormalise(engine);
  return false;
}

// A level or a vector difference, which has to fit 16 bits.
inline int CheckedInt16(CabacDecoder& decoder, int value) {
  if (value >= INT16_MIN && value <= INT16_MAX) return value;
  decoder.badValue = true;
  return 0;
}

// Exceeds every level and every vector difference that fits 16 bits.
inline constexpr int kCabacOverlongValue = 1 << 16;

// The k-th order Exp-Golomb suffix in bypass bins (9.3.2.3). Gives up with kCabacOverlongValue as
// soon as the prefix promises that much.
[[gnu::always_inline]] inline int CabacReadExpGolombBypass(CabacEngine& engine, int k) {
  int value = 0;
  while (CabacDecodeBypass(engine) != 0) {
    value += 1 << k++;
    if (value >= kCabacOverlongValue) return kCabacOverlongValue;
  }
  while (k > 0) value += CabacDecodeBypass(engine) << --k;
  return value;
}

}  // namespace jvt
