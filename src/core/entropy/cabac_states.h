// One CABAC context model and the state machine that both arithmetic coders run (H.264 9.3.3.2).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace jvt {

// pStateIdx and valMPS share one byte: a single look-up then advances both, and the copy of all
// models that every trial encode makes stays small.
struct CabacContext {
  uint8_t state = 0;

  static constexpr CabacContext From(int p_state_idx, int val_mps) {
    return {static_cast<uint8_t>(2 * p_state_idx + val_mps)};
  }
  constexpr int pStateIdx() const { return state >> 1; }
  constexpr int valMPS() const { return state & 1; }
  bool operator==(const CabacContext&) const = default;
};

inline constexpr int kCabacStateCount = 64;

// codIRange when a coder starts, and the least that it holds between bins.
inline constexpr uint32_t kCabacInitialRange = 510;
inline constexpr int kCabacRangeBits = 9;
// The share of the range that stands for a terminating bin of 1.
inline constexpr uint32_t kCabacTerminateRange = 2;

// clang-format off
// Table 9-44, by pStateIdx and qCodIRangeIdx.
inline constexpr uint8_t kRangeTabLps[kCabacStateCount][4] = {
    {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205},
    {116, 142, 169, 195}, {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166},
    { 95, 116, 137, 158}, { 90, 110, 130, 150}, { 85, 104, 123, 142}, { 81,  99, 117, 135},
    { 77,  94, 111, 128}, { 73,  89, 105, 122}, { 69,  85, 100, 116}, { 66,  80,  95, 110},
    { 62,  76,  90, 104}, { 59,  72,  86,  99}, { 56,  69,  81,  94}, { 53,  65,  77,  89},
    { 51,  62,  73,  85}, { 48,  59,  69,  80}, { 46,  56,  66,  76}, { 43,  53,  63,  72},
    { 41,  50,  59,  69}, { 39,  48,  56,  65}, { 37,  45,  54,  62}, { 35,  43,  51,  59},
    { 33,  41,  48,  56}, { 32,  39,  46,  53}, { 30,  37,  43,  50}, { 29,  35,  41,  48},
    { 27,  33,  39,  45}, { 26,  31,  37,  43}, { 24,  30,  35,  41}, { 23,  28,  33,  39},
    { 22,  27,  32,  37}, { 21,  26,  30,  35}, { 20,  24,  29,  33}, { 19,  23,  27,  31},
    { 18,  22,  26,  30}, { 17,  21,  25,  28}, { 16,  20,  23,  27}, { 15,  19,  22,  25},
    { 14,  18,  21,  24}, { 14,  17,  20,  23}, { 13,  16,  19,  22}, { 12,  15,  18,  21},
    { 12,  14,  17,  20}, { 11,  14,  16,  19}, { 11,  13,  15,  18}, { 10,  12,  15,  17},
    { 10,  12,  14,  16}, {  9,  11,  13,  15}, {  9,  11,  12,  14}, {  8,  10,  12,  14},
    {  8,   9,  11,  13}, {  7,   9,  11,  12}, {  7,   9,  10,  12}, {  7,   8,  10,  11},
    {  6,   8,   9,  11}, {  6,   7,   9,  10}, {  6,   7,   8,   9}, {  2,   2,   2,   2}};

// Table 9-45.
inline constexpr uint8_t kTransIdxLps[kCabacStateCount] = {
     0,  0,  1,  2,  2,  4,  4,  5,  6,  7,  8,  9,  9, 11, 11, 12,
    13, 13, 15, 15, 16, 16, 18, 18, 19, 19, 21, 21, 22, 22, 23, 24,
    24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 30, 31, 32, 32, 33,
    33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 63};
// clang-format on

constexpr int TransIdxMps(int p_state_idx) {
  return p_state_idx < 62 ? p_state_idx + 1 : p_state_idx;
}

// Everything that a bin needs of its model's state, in one place.
struct alignas(8) CabacStateRow {
  std::array<uint8_t, 4> rangeLps;   // By qCodIRangeIdx.
  std::array<CabacContext, 2> next;  // After the most and after the least probable symbol.
};

// By CabacContext::state.
inline constexpr auto kCabacStateRows = [] {
  std::array<CabacStateRow, 2 * kCabacStateCount> rows{};
  for (int index = 0; index < kCabacStateCount; ++index) {
    for (int mps = 0; mps < 2; ++mps) {
      CabacStateRow& row = rows[CabacContext::From(index, mps).state];
      std::copy_n(kRangeTabLps[index], 4, row.rangeLps.begin());
      row.next = {CabacContext::From(TransIdxMps(index), mps),
                  CabacContext::From(kTransIdxLps[index], index == 0 ? 1 - mps : mps)};
    }
  }
  return rows;
}();

}  // namespace jvt
