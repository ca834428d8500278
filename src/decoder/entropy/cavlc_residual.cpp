#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "core/entropy/cavlc_selection.h"
#include "decoder/entropy/cavlc_tables.h"
#include "decoder/entropy/residual_parser.h"

namespace jvt {
namespace {

// A reader with its next bits at hand, so that a short codeword costs a shift and no load.
class CodeWindow {
 public:
  explicit CodeWindow(BitReader& reader) : reader_(reader), bits_(reader.Window64()) {}

  // Left-aligned. After Reload(), 57 of them are valid.
  uint64_t Bits() const { return bits_; }
  void Reload() { bits_ = reader_.Window64(); }

  void Skip(int count) {
    reader_.SkipBits(count);
    bits_ <<= count;
  }

  // Leaves 57 - count valid bits. The load does not have to wait for `count`.
  void ReloadAndSkip(int count) {
    Reload();
    Skip(count);
  }

 private:
  BitReader& reader_;
  uint64_t bits_;
};

[[gnu::always_inline]] inline CoeffToken FindCoeffToken(CoeffTokenClass table, uint64_t bits) {
  if (table == CoeffTokenClass::kChromaDc) return kCavlcTables.chromaDcCoeffToken.Find(bits);
  if (table == CoeffTokenClass::kFixedLength) {
    return kCavlcTables.fixedCoeffToken[bits >> (64 - kFixedCoeffTokenBits)];
  }
  return kCavlcTables.coeffToken[static_cast<int>(table)].Find(bits);
}

// A prefix of more than 15 zeros, which the profiles do not allow, reads as the long escape.
[[gnu::always_inline]] inline int ReadLevelCode(CodeWindow& window, int suffix_length) {
  const int prefix = __builtin_clzll(window.Bits() | uint64_t{1} << (63 - kEscapePrefix));
  int first_code = prefix << suffix_length;
  int suffix_bits = suffix_length;
  if (prefix >= kShortEscapePrefix) [[unlikely]] {
    if (prefix == kEscapePrefix) {
      first_code = EscapeLevelCode(suffix_length);
      suffix_bits = kEscapeBits;
    } else if (suffix_length == 0) {
      suffix_bits = kShortEscapeBits;
    }
  }
  const int length = prefix + 1 + suffix_bits;
  const int suffix = static_cast<int>(window.Bits() >> (64 - length)) & ((1 << suffix_bits) - 1);
  window.ReloadAndSkip(length);
  return first_code + suffix;
}

// The levels of a block, highest frequency first. The window stands at the token, and is left with
// enough valid bits for total_zeros and all the runs: they never take 50, and not 30 when there are
// only trailing ones.
[[gnu::always_inline]] inline void ReadLevels(CodeWindow& window, CoeffToken token, int* levels) {
  // All three signs are taken without a branch; the other levels overwrite the false ones.
  const uint64_t signs = window.Bits() << token.length;
  for (int i = 0; i < kMaxTrailingOnes; ++i) {
    levels[i] = static_cast<int>(static_cast<int64_t>(signs << i) >> 63) | 1;
  }
  window.Skip(token.length + token.trailingOnes);
  if (token.trailingOnes == token.totalCoeff) return;

  int suffix_length = token.suffixLength;
  // Had the first level been a one, it would have been counted among the trailing ones.
  int bias = token.trailingOnes < kMaxTrailingOnes ? 2 : 1;
  for (int i = token.trailingOnes; i < token.totalCoeff; ++i) {
    const int code = ReadLevelCode(window, suffix_length);
    const int magnitude = (code >> 1) + bias;
    const int negative = code & 1;
    levels[i] = (magnitude ^ -negative) + negative;
    suffix_length = NextSuffixLength(suffix_length, magnitude);
    bias = 1;
  }
  window.Reload();
}

// Reads total_zeros and the runs, and puts `count` levels in their places. False if one of them
// would fall outside the block.
template <int kMaxNumCoeff>
[[gnu::always_inline]] inline bool PlaceLevels(CodeWindow& window, const int* levels, int count,
                                               int16_t* block) {
  int zeros_left = 0;
  if (count < kMaxNumCoeff) {
    const auto& table = kMaxNumCoeff == kChromaDcCoeffs ? kCavlcTables.chromaDcTotalZeros[count - 1]
                                                        : kCavlcTables.totalZeros[count - 1];
    const ZeroCount total_zeros = table.Find(window.Bits());
    window.Skip(total_zeros.length);
    zeros_left = total_zeros.value;
    if (count + zeros_left > kMaxNumCoeff) [[unlikely]]
      return false;
  }
  // Below a level lie the levels still to come and the zeros left.
  for (int below = count - 1; below > 0; --below) {
    block[below + zeros_left] = static_cast<int16_t>(*levels++);
    ZeroCount run =
        kCavlcTables.runBefore[std::min(zeros_left, kRunBeforeTables)].Find(window.Bits());
    if (run.value == kNoCodeword) [[unlikely]]
      run = kCavlcTables.longRunBefore.Find(window.Bits());
    window.Skip(run.length);
    zeros_left -= run.value;
    if (zeros_left < 0) [[unlikely]]
      return false;
  }
  block[zeros_left] = static_cast<int16_t>(*levels);
  return true;
}

// Into kMaxNumCoeff cleared values. Returns TotalCoeff.
template <int kMaxNumCoeff>
[[gnu::always_inline]] inline int ReadResidualBlockCavlc(BitReader& reader, CoeffTokenClass table,
                                                         int16_t* block) {
  CodeWindow window(reader);
  const VlcCode empty = kCavlcTables.emptyBlock[static_cast<int>(table)];
  if (window.Bits() >> (64 - empty.length) == empty.bits) {
    window.Skip(empty.length);
    return 0;
  }
  const CoeffToken token = FindCoeffToken(table, window.Bits());
  if (token.totalCoeff <= kMaxNumCoeff) [[likely]] {
    int levels[kMaxNumCoeff];
    ReadLevels(window, token, levels);
    if (PlaceLevels<kMaxNumCoeff>(window, levels, token.totalCoeff, block)) return token.totalCoeff;
  }
  reader.Fail();
  return 0;
}

// Each count's slot in CoeffCounts: the current macroblock's counts, then the left and the top
// neighbour's, each in the order of MbNeighbourCommon (16 luma, 4 Cb, 4 Cr).
inline constexpr int kCountedBlocks = kLumaBlocks + 2 * kChromaBlocks;
inline constexpr int kCurrentCounts = 0, kLeftCounts = 32, kTopCounts = 64;

constexpr BlockNeighbour CountedNeighbour(int slot, bool left) {
  if (slot < kLumaBlocks) {
    const LeftAndTop& around = Luma4x4NeighbourTable[slot];
    return left ? around.left : around.top;
  }
  const int block = (slot - kLumaBlocks) % kChromaBlocks;
  const BlockNeighbour neighbour =
      left ? ChromaBlockLeftNeighbour(block) : ChromaBlockTopNeighbour(block);
  return {neighbour.inside, static_cast<uint8_t>(slot - block + neighbour.block)};
}

// By slot of the current macroblock, the slot of the block on one side.
constexpr auto SlotsBeside(bool left) {
  std::array<uint8_t, kCountedBlocks> slots{};
  for (int slot = 0; slot < kCountedBlocks; ++slot) {
    const BlockNeighbour neighbour = CountedNeighbour(slot, left);
    const int outside = left ? kLeftCounts : kTopCounts;
    slots[slot] =
        static_cast<uint8_t>((neighbour.inside ? kCurrentCounts : outside) + neighbour.block);
  }
  return slots;
}
inline constexpr auto kLeftSlot = SlotsBeside(true);
inline constexpr auto kTopSlot = SlotsBeside(false);

// The coefficient counts that choose the coeff_token tables of a macroblock, gathered in one place
// so that a choice is two loads and no branch. A neighbour that is not available counts
// kAbsentCount in every block.
class CoeffCounts {
 public:
  explicit CoeffCounts(const MbContext& context) {
    Gather(context.nbCur, kCurrentCounts);
    Gather(context.nbA, kLeftCounts);
    Gather(context.nbB, kTopCounts);
  }

  template <BlockCategory kCategory>
  CoeffTokenClass TableOf(ResidualBlock<kCategory> block) const {
    if (kCategory == BlockCategory::kChromaDc) return CoeffTokenClass::kChromaDc;
    const int slot = SlotOf(block);
    return kCoeffTokenClassOfSum[counts_[kLeftSlot[slot]] + counts_[kTopSlot[slot]]];
  }

  // For the blocks decoded after it.
  template <BlockCategory kCategory>
  void Set(ResidualBlock<kCategory> block, int total_coeff) {
    counts_[SlotOf(block)] = static_cast<uint8_t>(total_coeff);
  }

 private:
  template <BlockCategory kCategory>
  static int SlotOf(ResidualBlock<kCategory> block) {
    if (kCategory == BlockCategory::kChromaAc)
      return kLumaBlocks + kChromaBlocks * block.plane + block.index;
    return block.index;  // The Intra16x16 DC block goes as block 0.
  }

  void Gather(const MbNeighbourInfo* mb, int first) {
    if (!mb) {
      std::fill_n(&counts_[first], kCountedBlocks, kAbsentCount);
      return;
    }
    static_assert(offsetof(MbNeighbourCommon, totalCoeffChroma) ==
                  offsetof(MbNeighbourCommon, totalCoeff) + kLumaBlocks);
    std::memcpy(&counts_[first], mb->totalCoeff.data(), kCountedBlocks);
  }

  std::array<uint8_t, kTopCounts + kCountedBlocks> counts_;
};

struct BlockReader {
  BitReader reader;     // A copy, to keep its position in a register.
  CoeffCounts& counts;  // Apart, so that the reader is not kept in memory with the counts.

  template <BlockCategory kCategory>
  [[gnu::always_inline]] int operator()(ResidualBlock<kCategory> block, int16_t* levels) {
    constexpr BlockLayout kLayout = LayoutOf(kCategory);
    const CoeffTokenClass table = counts.TableOf(block);
    std::fill_n(levels, kLayout.lastPosition + 1, 0);
    const int total_coeff = ReadResidualBlockCavlc<kLayout.maxNumCoeff()>(
        reader, table, levels + kLayout.firstPosition);
    if (kCategory != BlockCategory::kLumaDc && kCategory != BlockCategory::kChromaDc) {
      counts.Set(block, total_coeff);
    }
    return total_coeff;
  }
};

}  // namespace

void ReadMbResidualCavlc(BitReader& reader, MbContext& context) {
  CoeffCounts counts(context);
  BlockReader blocks{reader, counts};
  ForEachResidualBlock(context, blocks);
  reader = blocks.reader;
}

}  // namespace jvt
