// H.264 7.4.2.10 bounds the bins of a CABAC picture by the bytes of its slices. A picture that
// decodes into more bins ends its last slice in cabac_zero_words until it fits (9.3.4.6).
#pragma once

#include <cstdint>

namespace jvt {

// RawMbBits of 8-bit 4:2:0: 256 luma and 2 x 64 chroma samples, 8 bits each.
inline constexpr int64_t kRawMbBits = 256 * 8 + 2 * 64 * 8;

// A cabac_zero_word is 0x0000 in the RBSP. Escaped it is 00 00 03, so each adds three bytes to
// NumBytesInVclNALunits (a unit that ends in one takes its final 03 for that, H.264 7.4.1).
inline constexpr int kCabacZeroWordBytes = 2;
inline constexpr int kEscapedCabacZeroWordBytes = 3;

// The fewest bytes of VCL NAL units, NumBytesInVclNALunits, that a picture of `pic_size_in_mbs`
// macroblocks whose slices code `bins` bins may take: 0 if the bins set no floor.
constexpr uint64_t MinVclBytesFor(uint64_t bins, int pic_size_in_mbs) {
  const int64_t excess = 3 * (32 * static_cast<int64_t>(bins) - kRawMbBits * pic_size_in_mbs);
  return excess <= 0 ? 0 : static_cast<uint64_t>((excess + 1023) / 1024);
}

// The fewest cabac_zero_words that such a picture needs when its slices take `vcl_bytes`: k of
// H.264 9.3.4.6, or 0 if it is negative.
constexpr int64_t CabacZeroWordsFor(uint64_t bins, uint64_t vcl_bytes, int pic_size_in_mbs) {
  const uint64_t floor = MinVclBytesFor(bins, pic_size_in_mbs);
  if (floor <= vcl_bytes) return 0;
  const auto missing = static_cast<int64_t>(floor - vcl_bytes);
  return (missing + kEscapedCabacZeroWordBytes - 1) / kEscapedCabacZeroWordBytes;
}

}  // namespace jvt
