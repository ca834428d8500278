// The variable-length codes of CAVLC (H.264 9.1.2 and 9.2). The writer uses them as they stand;
// the parser's look-up tables are derived from them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace jvt {

// A codeword, right-aligned. Length 0 marks a value that cannot occur.
struct VlcCode {
  uint8_t bits;
  uint8_t length;

  VlcCode() = default;
  constexpr VlcCode(int code_bits, int code_length) : bits(code_bits), length(code_length) {}
  // From binary digits, so that the tables below read like the standard's.
  consteval VlcCode(const char* digits) : bits(0), length(0) {
    for (; *digits != '\0'; ++digits, ++length) bits = 2 * bits + (*digits - '0');
  }
};

// The column of the coeff_token table that nC selects.
enum class CoeffTokenClass : uint8_t { kBelow2, kBelow4, kBelow8, kFixedLength, kChromaDc };
inline constexpr int kCoeffTokenClasses = 5;

inline constexpr int kMaxTrailingOnes = 3;
inline constexpr int kChromaDcCoeffs = 4;
inline constexpr int kRunBeforeTables = 7;  // The last serves every zerosLeft above 6.

// clang-format off
// Table 9-5 for the three classes below nC 8, by TotalCoeff and TrailingOnes.
inline constexpr VlcCode kCoeffTokenCodes[3][17][4] = {
    {{"1"},
     {"000101", "01"},
     {"00000111", "000100", "001"},
     {"000000111", "00000110", "0000101", "00011"},
     {"0000000111", "000000110", "00000101", "000011"},
     {"00000000111", "0000000110", "000000101", "0000100"},
     {"0000000001111", "00000000110", "0000000101", "00000100"},
     {"0000000001011", "0000000001110", "00000000101", "000000100"},
     {"0000000001000", "0000000001010", "0000000001101", "0000000100"},
     {"00000000001111", "00000000001110", "0000000001001", "00000000100"},
     {"00000000001011", "00000000001010", "00000000001101", "0000000001100"},
     {"000000000001111", "000000000001110", "00000000001001", "00000000001100"},
     {"000000000001011", "000000000001010", "000000000001101", "00000000001000"},
     {"0000000000001111", "000000000000001", "000000000001001", "000000000001100"},
     {"0000000000001011", "0000000000001110", "0000000000001101", "000000000001000"},
     {"0000000000000111", "0000000000001010", "0000000000001001", "0000000000001100"},
     {"0000000000000100", "0000000000000110", "0000000000000101", "0000000000001000"}},
    {{"11"},
     {"001011", "10"},
     {"000111", "00111", "011"},
     {"0000111", "001010", "001001", "0101"},
     {"00000111", "000110", "000101", "0100"},
     {"00000100", "0000110", "0000101", "00110"},
     {"000000111", "00000110", "00000101", "001000"},
     {"00000001111", "000000110", "000000101", "000100"},
     {"00000001011", "00000001110", "00000001101", "0000100"},
     {"000000001111", "00000001010", "00000001001", "000000100"},
     {"000000001011", "000000001110", "000000001101", "00000001100"},
     {"000000001000", "000000001010", "000000001001", "00000001000"},
     {"0000000001111", "0000000001110", "0000000001101", "000000001100"},
     {"0000000001011", "0000000001010", "0000000001001", "0000000001100"},
     {"0000000000111", "00000000001011", "0000000000110", "0000000001000"},
     {"00000000001001", "00000000001000", "00000000001010", "0000000000001"},
     {"00000000000111", "00000000000110", "00000000000101", "00000000000100"}},
    {{"1111"},
     {"001111", "1110"},
     {"001011", "01111", "1101"},
     {"001000", "01100", "01110", "1100"},
     {"0001111", "01010", "01011", "1011"},
     {"0001011", "01000", "01001", "1010"},
     {"0001001", "001110", "001101", "1001"},
     {"0001000", "001010", "001001", "1000"},
     {"00001111", "0001110", "0001101", "01101"},
     {"00001011", "00001110", "0001010", "001100"},
     {"000001111", "00001010", "00001101", "0001100"},
     {"000001011", "000001110", "00001001", "00001100"},
     {"000001000", "000001010", "000001101", "00001000"},
     {"0000001101", "000000111", "000001001", "000001100"},
     {"0000001001", "0000001100", "0000001011", "0000001010"},
     {"0000000101", "0000001000", "0000000111", "0000000110"},
     {"0000000001", "0000000100", "0000000011", "0000000010"}}};

// Table 9-5 for nC = -1.
inline constexpr VlcCode kChromaDcCoeffTokenCodes[kChromaDcCoeffs + 1][4] = {
    {"01"},
    {"000111", "1"},
    {"000100", "000110", "001"},
    {"000011", "0000011", "0000010", "000101"},
    {"000010", "00000011", "00000010", "0000000"}};

// Tables 9-7 and 9-8, by TotalCoeff - 1 and total_zeros.
inline constexpr VlcCode kTotalZerosCodes[15][16] = {
    {"1", "011", "010", "0011", "0010", "00011", "00010", "000011", "000010", "0000011", "0000010",
     "00000011", "00000010", "000000011", "000000010", "000000001"},
    {"111", "110", "101", "100", "011", "0101", "0100", "0011", "0010", "00011", "00010", "000011",
     "000010", "000001", "000000"},
    {"0101", "111", "110", "101", "0100", "0011", "100", "011", "0010", "00011", "00010", "000001",
     "00001", "000000"},
    {"00011", "111", "0101", "0100", "110", "101", "100", "0011", "011", "0010", "00010", "00001",
     "00000"},
    {"0101", "0100", "0011", "111", "110", "101", "100", "011", "0010", "00001", "0001", "00000"},
    {"000001", "00001", "111", "110", "101", "100", "011", "010", "0001", "001", "000000"},
    {"000001", "00001", "101", "100", "011", "11", "010", "0001", "001", "000000"},
    {"000001", "0001", "00001", "011", "11", "10", "010", "001", "000000"},
    {"000001", "000000", "0001", "11", "10", "001", "01", "00001"},
    {"00001", "00000", "001", "11", "10", "01", "0001"},
    {"0000", "0001", "001", "010", "1", "011"},
    {"0000", "0001", "01", "1", "001"},
    {"000", "001", "1", "01"},
    {"00", "01", "1"},
    {"0", "1"}};

// Table 9-9, by TotalCoeff - 1 and total_zeros.
inline constexpr VlcCode kChromaDcTotalZerosCodes[kChromaDcCoeffs - 1][kChromaDcCoeffs] = {
    {"1", "01", "001", "000"},
    {"1", "01", "00"},
    {"1", "0"}};

// Table 9-10, by min(zerosLeft, 7) - 1 and run_before.
inline constexpr VlcCode kRunBeforeCodes[kRunBeforeTables][16] = {
    {"1", "0"},
    {"1", "01", "00"},
    {"11", "10", "01", "00"},
    {"11", "10", "01", "001", "000"},
    {"11", "10", "011", "010", "001", "000"},
    {"11", "000", "001", "011", "010", "101", "100"},
    {"111", "110", "101", "100", "011", "010", "001", "0001", "00001", "000001", "0000001",
     "00000001", "000000001", "0000000001", "00000000001"}};

// Table 9-4: coded_block_pattern by codeNum.
inline constexpr int kCodedBlockPatterns = 48;
using CodedBlockPatternMap = std::array<uint8_t, kCodedBlockPatterns>;
inline constexpr CodedBlockPatternMap kIntraPatternOfCode = {
    47, 31, 15,  0, 23, 27, 29, 30,  7, 11, 13, 14, 39, 43, 45, 46,
    16,  3,  5, 10, 12, 19, 21, 26, 28, 35, 37, 42, 44,  1,  2,  4,
     8, 17, 18, 20, 24,  6,  9, 22, 25, 32, 33, 34, 36, 40, 38, 41};
inline constexpr CodedBlockPatternMap kInterPatternOfCode = {
     0, 16,  1,  2,  4,  8, 32,  3,  5, 10, 12, 15, 47,  7, 11, 13,
    14,  6,  9, 31, 35, 37, 42, 44, 33, 34, 36, 40, 39, 43, 45, 46,
    17, 18, 20, 24, 19, 21, 26, 28, 23, 27, 29, 30, 22, 25, 38, 41};
// clang-format on

// From nC 8 on, coeff_token is TotalCoeff - 1 in four bits and TrailingOnes in two. An empty block
// takes the code of three trailing ones among one coefficient, which is free.
inline constexpr int kFixedCoeffTokenBits = 6;
inline constexpr int kFixedEmptyCoeffToken = 3;

// Length 0 where the class has no such pair of counts.
constexpr VlcCode GetCoeffTokenCode(CoeffTokenClass table, int total_coeff, int trailing_ones) {
  if (table < CoeffTokenClass::kFixedLength) {
    return kCoeffTokenCodes[static_cast<int>(table)][total_coeff][trailing_ones];
  }
  if (table == CoeffTokenClass::kChromaDc) {
    if (total_coeff > kChromaDcCoeffs) return {};
    return kChromaDcCoeffTokenCodes[total_coeff][trailing_ones];
  }
  if (trailing_ones > total_coeff) return {};
  if (total_coeff == 0) return {kFixedEmptyCoeffToken, kFixedCoeffTokenBits};
  return {4 * (total_coeff - 1) + trailing_ones, kFixedCoeffTokenBits};
}

constexpr VlcCode GetTotalZerosCode(int total_coeff, int total_zeros) {
  return kTotalZerosCodes[total_coeff - 1][total_zeros];
}

constexpr VlcCode GetTotalZerosChromaDcCode(int total_coeff, int total_zeros) {
  return kChromaDcTotalZerosCodes[total_coeff - 1][total_zeros];
}

constexpr VlcCode GetRunBeforeCode(int zeros_left, int run_before) {
  return kRunBeforeCodes[std::min(zeros_left, kRunBeforeTables) - 1][run_before];
}

// Levels (9.2.2.1). Without a suffix, level_prefix 14 opens a short escape; level_prefix 15 is the
// long escape at any suffixLength, and the last prefix that the Baseline and Main profiles allow.
inline constexpr int kShortEscapePrefix = 14;
inline constexpr int kShortEscapeBits = 4;
inline constexpr int kEscapePrefix = 15;
inline constexpr int kEscapeBits = 12;
inline constexpr int kMaxSuffixLength = 6;

// The first levelCode that takes the long escape.
constexpr int EscapeLevelCode(int suffix_length) {
  return kEscapePrefix << std::max(suffix_length, 1);
}

// The largest magnitude that a level can have wherever it stands in a block. At suffixLength 0 or
// 1 the long escape carries a levelCode of at most 30 + 4095 = 4125, and a level of magnitude m
// takes 2 (m - 1), or one more if it is negative (9.2.2.1). A larger suffixLength, or the first
// level after fewer than three trailing ones, carries more.
inline constexpr int kMostEscapedLevelCode = EscapeLevelCode(0) + (1 << kEscapeBits) - 1;
inline constexpr int kMaxCavlcLevel = (kMostEscapedLevelCode - 1) / 2 + 1;
static_assert(kMaxCavlcLevel == 2063);

constexpr bool FitsCavlc(std::span<const int16_t> levels) {
  return std::ranges::all_of(
      levels, [](int level) { return level >= -kMaxCavlcLevel && level <= kMaxCavlcLevel; });
}

constexpr int InitialSuffixLength(int total_coeff, int trailing_ones) {
  return total_coeff > 10 && trailing_ones < kMaxTrailingOnes ? 1 : 0;
}

// By suffixLength: a level of greater magnitude raises it by one.
inline constexpr uint16_t kSuffixThresholds[kMaxSuffixLength + 1] = {0, 3, 6, 12, 24, 48, 0xFFFF};

constexpr int NextSuffixLength(int suffix_length, int magnitude) {
  suffix_length = std::max(suffix_length, 1);
  return suffix_length + (magnitude > kSuffixThresholds[suffix_length] ? 1 : 0);
}

}  // namespace jvt
