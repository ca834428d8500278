// The look-up tables of the CAVLC parser, derived from the code tables at compile time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/bits.h"
#include "core/entropy/cavlc_codes.h"

namespace jvt {

// Finds a codeword by the zeros that it starts with and the kTailBits behind its first 1. Runs of
// more than kMaxZeros zeros count as kMaxZeros. Patterns that begin no codeword give Entry{}.
template <typename Entry, int kMaxZeros, int kTailBits>
class VlcTable {
 public:
  // Entry by entry: g++ 12 leaves zeros in elements that a constant expression only defaults.
  consteval VlcTable() {
    for (auto& row : entries_) std::fill_n(row, kTails, Entry{});
  }

  // `window` holds the next bits, left-aligned.
  Entry Find(uint64_t window) const {
    constexpr uint64_t kStopper = uint64_t{1} << (63 - kMaxZeros);
    const int zeros = __builtin_clzll(window | kStopper);
    return entries_[zeros][(window >> (63 - kTailBits - zeros)) & (kTails - 1)];
  }

  // Enters a codeword at every pattern that it is a prefix of. Does not compile if the table is
  // too small for it or if one codeword is a prefix of another.
  consteval void Add(VlcCode code, Entry entry) {
    if (code.bits == 0) {
      Require(code.length <= kMaxZeros);
      for (int zeros = code.length; zeros <= kMaxZeros; ++zeros) Fill(zeros, 0, kTails, entry);
      return;
    }
    const int tail_bits = HighestBit(code.bits);
    const int zeros = code.length - 1 - tail_bits;
    Require(zeros < kMaxZeros && tail_bits <= kTailBits);
    const int patterns = 1 << (kTailBits - tail_bits);
    Fill(zeros, code.bits * patterns - kTails, patterns, entry);
  }

 private:
  static constexpr int kTails = 1 << kTailBits;

  static consteval void Require(bool condition) {
    if (!condition) __builtin_unreachable();
  }

  consteval void Fill(int zeros, int first, int count, Entry entry) {
    for (int tail = first; tail < first + count; ++tail) {
      Require(entries_[zeros][tail] == Entry{});
      entries_[zeros][tail] = entry;
    }
  }

  Entry entries_[kMaxZeros + 1][kTails]{};
};

// Finds a codeword of up to kBits bits by the next kBits bits, with no bit scan. Patterns that a
// longer codeword or none begins with give Entry{}.
template <typename Entry, int kBits>
class ShortVlcTable {
 public:
  consteval ShortVlcTable() { std::fill_n(entries_, kPatterns, Entry{}); }

  Entry Find(uint64_t window) const { return entries_[window >> (64 - kBits)]; }

  // Codewords longer than kBits bits are left out. Does not compile if one codeword is a prefix of
  // another.
  consteval void Add(VlcCode code, Entry entry) {
    if (code.length > kBits) return;
    const int patterns = 1 << (kBits - code.length);
    for (int pattern = code.bits * patterns; pattern < (code.bits + 1) * patterns; ++pattern) {
      if (!(entries_[pattern] == Entry{})) __builtin_unreachable();
      entries_[pattern] = entry;
    }
  }

 private:
  static constexpr int kPatterns = 1 << kBits;

  Entry entries_[kPatterns]{};
};

// The value of a pattern that is no codeword. It fails the range check that valid codewords need
// anyway, so the parser has no test for it.
inline constexpr uint8_t kNoCodeword = 255;

struct CoeffToken {
  uint8_t length = 0;
  uint8_t totalCoeff = kNoCodeword;
  uint8_t trailingOnes = 0;
  uint8_t suffixLength = 0;  // Of the first level.
  bool operator==(const CoeffToken&) const = default;
};

// total_zeros or run_before.
struct ZeroCount {
  uint8_t length = 0;
  uint8_t value = kNoCodeword;
  bool operator==(const ZeroCount&) const = default;
};

inline constexpr int kShortRunBeforeBits = 3;

struct CavlcTableSet {
  using CoeffTokens = VlcTable<CoeffToken, 15, 3>;
  using ZeroCounts = VlcTable<ZeroCount, 11, 2>;

  std::array<VlcCode, kCoeffTokenClasses> emptyBlock;  // The coeff_token of TotalCoeff 0.
  std::array<CoeffTokens, 3> coeffToken;               // The classes below nC 8.
  std::array<CoeffToken, 1 << kFixedCoeffTokenBits> fixedCoeffToken;
  CoeffTokens chromaDcCoeffToken;
  std::array<ZeroCounts, 15> totalZeros;                           // By TotalCoeff - 1.
  std::array<ZeroCounts, kChromaDcCoeffs - 1> chromaDcTotalZeros;  // Likewise.
  // By min(zerosLeft, 7), the runs whose codewords have at most three bits: all runs but those of
  // 7 and more, which begin with 000 and are in longRunBefore. With no zeros left every pattern is
  // a run of 0 and takes no bits, which saves the parser a branch that it could not predict.
  std::array<ShortVlcTable<ZeroCount, kShortRunBeforeBits>, 1 + kRunBeforeTables> runBefore;
  ZeroCounts longRunBefore;  // zerosLeft above 6.
};

extern const CavlcTableSet kCavlcTables;

}  // namespace jvt
