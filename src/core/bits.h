// Word functions that the bit readers and writers share.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace jvt {

static_assert(std::endian::native == std::endian::little);

// The zero bits above the highest set bit; -1 when no bit is set.
constexpr int CountLeadingZeros(uint32_t x) { return x != 0 ? std::countl_zero(x) : -1; }

constexpr uint32_t ByteSwap32(uint32_t x) { return __builtin_bswap32(x); }

// The index of the highest set bit of a word that is not 0: one bit scan, with no test for 0.
constexpr int HighestBit(uint64_t x) { return 63 ^ __builtin_clzll(x); }

// The loads take any alignment.
inline uint32_t LoadBigEndian32(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return ByteSwap32(word);
}

inline uint64_t LoadBigEndian64(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return __builtin_bswap64(word);
}

}  // namespace jvt
