// Which luma 4x4 blocks of a macroblock have coefficients, in the form the strength pass wants.
//
// Every block occurs twice, so that the four blocks along any edge are one nibble. From the top of
// the word: columns 0..3 (the high bit of each is row 0), then rows 0..3 (high bit: column 0).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/block_geometry.h"
#include "recon/deblock/strength_map.h"

namespace jvt {

// The nibble of column `line` (for vertical edges) or row `line` (for horizontal ones).
constexpr unsigned CodedNibble(uint32_t mask, EdgeDirection direction, int line) {
  return (mask >> ((direction == EdgeDirection::kVertical ? 28 : 12) - 4 * line)) & 0xF;
}

namespace detail {

// The mask of blocks 8 * half .. 8 * half + 7, by the set of those that are coded.
inline constexpr auto kMaskOfHalfMb = [] {
  std::array<std::array<uint32_t, 256>, 2> masks{};
  for (int block = 0; block < 16; ++block) {
    const int column = BlockColumn(block);
    const int row = BlockRow(block);
    const uint32_t bits = (0x80000000U >> (4 * column + row)) | (0x8000U >> (4 * row + column));
    for (int coded = 0; coded < 256; ++coded) {
      if ((coded >> (block % 8)) & 1) masks[block / 8][coded] |= bits;
    }
  }
  return masks;
}();

// Bit i tells whether counts[i] is not zero.
inline unsigned NonZeroBytes(std::span<const uint8_t, 8> counts) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  constexpr uint64_t kGatherHighBits = 0x0002040810204081;  // Moves bit 8i + 7 to bit 56 + i.
  uint64_t bytes;
  std::memcpy(&bytes, counts.data(), sizeof bytes);
  const uint64_t high_bits = (((bytes & kLow7) + kLow7) | bytes) & ~kLow7;
  return static_cast<unsigned>((high_bits * kGatherHighBits) >> 56);
}

}  // namespace detail

// `total_coeff` is in block order (H.264 6.4.3).
inline uint32_t MakeCodedBlockMask(std::span<const uint8_t, 16> total_coeff) {
  return detail::kMaskOfHalfMb[0][detail::NonZeroBytes(total_coeff.first<8>())] |
         detail::kMaskOfHalfMb[1][detail::NonZeroBytes(total_coeff.last<8>())];
}

}  // namespace jvt
