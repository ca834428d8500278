/*
 * Expands the code tables into the parser's look-up tables during compilation, so that none of
 * this runs in the decoder. BuildTables makes the set in one pass: the coeff_token classes, then
 * total_zeros, then run_before.
 */
#include "decoder/entropy/cavlc_tables.h"

#include <cstddef>

#include "core/block_geometry.h"

namespace jvt {
namespace {

consteval void AddCoeffTokens(CoeffTokenClass table, CavlcTableSet& set) {
  set.emptyBlock[static_cast<int>(table)] = GetCoeffTokenCode(table, 0, 0);
  for (uint8_t total = 1; total <= kBlockCoeffs; ++total) {
    for (uint8_t ones = 0; ones <= kMaxTrailingOnes; ++ones) {
      const VlcCode code = GetCoeffTokenCode(table, total, ones);
      // Length 0 means no codeword: the loops also try impossible pairs, such as 1 coefficient
      // with 3 trailing ones.
      if (code.length == 0) continue;
      const CoeffToken token = {code.length, total, ones,
                                static_cast<uint8_t>(InitialSuffixLength(total, ones))};
      if (table == CoeffTokenClass::kFixedLength) {
        // These codewords all have kFixedCoeffTokenBits bits, so the code itself is the index.
        set.fixedCoeffToken[code.bits] = token;
      } else if (table == CoeffTokenClass::kChromaDc) {
        set.chromaDcCoeffToken.Add(code, token);
      } else {
        set.coeffToken[static_cast<int>(table)].Add(code, token);
      }
    }
  }
}

template <size_t kTables, size_t kValues, typename Table>
consteval void AddZeroCounts(const VlcCode (&codes)[kTables][kValues], Table* tables) {
  for (size_t table = 0; table < kTables; ++table) {
    for (size_t value = 0; value < kValues; ++value) {
      const VlcCode code = codes[table][value];
      if (code.length > 0) tables[table].Add(code, {code.length, static_cast<uint8_t>(value)});
    }
  }
}

consteval CavlcTableSet BuildTables() {
  CavlcTableSet set{};
  // Unused patterns must hold kNoCodeword; a zeroed entry would pass the parser's check of
  // totalCoeff.
  set.fixedCoeffToken.fill({});
  for (int table = 0; table < kCoeffTokenClasses; ++table) {
    AddCoeffTokens(static_cast<CoeffTokenClass>(table), set);
  }
  AddZeroCounts(kTotalZerosCodes, set.totalZeros.data());
  AddZeroCounts(kChromaDcTotalZerosCodes, set.chromaDcTotalZeros.data());
  for (int pattern = 0; pattern < 1 << kShortRunBeforeBits; ++pattern) {
    set.runBefore[0].Add({pattern, kShortRunBeforeBits}, {.length = 0, .value = 0});
  }
  // Row 0 is for one zero left, hence the start at index 1. Add drops codewords of more than three
  // bits here.
  AddZeroCounts(kRunBeforeCodes, &set.runBefore[1]);
  // The last row goes in again at full length. Run 7, for instance, is 0001: the short table has
  // no entry for 000, so the parser looks here.
  for (uint8_t run = 0; run < std::size(kRunBeforeCodes[kRunBeforeTables - 1]); ++run) {
    const VlcCode code = kRunBeforeCodes[kRunBeforeTables - 1][run];
    if (code.length > 0) set.longRunBefore.Add(code, {code.length, run});
  }
  return set;
}

}  // namespace

constinit const CavlcTableSet kCavlcTables = BuildTables();

}  // namespace jvt
