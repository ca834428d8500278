#include <cassert>
#include <cstdlib>
#include <type_traits>

#include "encoder/entropy/level_mask.h"
#include "encoder/entropy/residual_writer.h"

namespace jvt {
namespace {

// Writing a block and estimating it are one procedure with two sinks.
struct WritingSink {
  BitWriter writer;  // A copy, to keep it in registers.

  void Put(uint32_t bits, int length) { writer.WriteBits(bits, length); }
  static int SuffixLengthAfter(int suffix_length, int magnitude) {
    return NextSuffixLength(suffix_length, magnitude);
  }
};

struct EstimatingSink {
  int total = 0;

  void Put(uint32_t, int length) { total += length; }
  // One step at a time, also from 0, where the code itself can take two.
  static int SuffixLengthAfter(int suffix_length, int magnitude) {
    return suffix_length + (magnitude > kSuffixThresholds[suffix_length] ? 1 : 0);
  }
};

// The levels of a block that are not zero, highest frequency first.
struct SparseBlock {
  int count = 0;
  int levels[kBlockCoeffs];
  int positions[kBlockCoeffs];
};

template <typename Sink>
[[gnu::always_inline]] inline void PutLevelCode(Sink& sink, int code, int suffix_length) {
  int prefix = code >> suffix_length;
  int suffix_bits = suffix_length;
  int suffix = code - (prefix << suffix_length);
  if (prefix >= kShortEscapePrefix) [[unlikely]] {
    if (code >= EscapeLevelCode(suffix_length)) {
      prefix = kEscapePrefix;
      suffix_bits = kEscapeBits;
      suffix = code - EscapeLevelCode(suffix_length);
      assert(suffix < (1 << kEscapeBits) || (std::is_same_v<Sink, EstimatingSink>));
    } else if (suffix_length == 0) {
      prefix = kShortEscapePrefix;
      suffix_bits = kShortEscapeBits;
      suffix = code - kShortEscapePrefix;
    }
  }
  sink.Put((1 << suffix_bits) + suffix, prefix + 1 + suffix_bits);
}

// coeff_token, the signs of the trailing ones and the other levels.
template <typename Sink>
[[gnu::always_inline]] inline void PutLevels(Sink& sink, CoeffTokenClass table,
                                             const SparseBlock& block) {
  int ones = 0;
  uint32_t signs = 0;
  for (; ones < std::min(block.count, kMaxTrailingOnes); ++ones) {
    if (std::abs(block.levels[ones]) != 1) break;
    signs = 2 * signs + (block.levels[ones] < 0);
  }
  const VlcCode token = GetCoeffTokenCode(table, block.count, ones);
  sink.Put(token.bits << ones | signs, token.length + ones);

  int suffix_length = InitialSuffixLength(block.count, ones);
  int least = ones < kMaxTrailingOnes ? 2 : 1;  // The smallest magnitude that can come next.
  for (int i = ones; i < block.count; ++i) {
    const int magnitude = std::abs(block.levels[i]);
    PutLevelCode(sink, 2 * (magnitude - least) + (block.levels[i] < 0), suffix_length);
    suffix_length = Sink::SuffixLengthAfter(suffix_length, magnitude);
    least = 1;
  }
}

// total_zeros and the runs.
template <typename Sink>
[[gnu::always_inline]] inline void PutZeros(Sink& sink, const SparseBlock& block,
                                            int max_num_coeff) {
  if (block.count == max_num_coeff) return;
  int zeros_left = block.positions[0] + 1 - block.count;
  const VlcCode total = max_num_coeff == kChromaDcCoeffs
                            ? GetTotalZerosChromaDcCode(block.count, zeros_left)
                            : GetTotalZerosCode(block.count, zeros_left);
  sink.Put(total.bits, total.length);
  for (int i = 1; i < block.count && zeros_left > 0; ++i) {
    const int run = block.positions[i - 1] - block.positions[i] - 1;
    const VlcCode code = GetRunBeforeCode(zeros_left, run);
    sink.Put(code.bits, code.length);
    zeros_left -= run;
  }
}

// residual_block_cavlc. Returns TotalCoeff.
template <typename Sink>
[[gnu::always_inline]] inline int PutBlock(Sink& sink, CoeffTokenClass table,
                                           std::span<const int16_t> levels) {
  uint32_t mask = NonZeroMask(levels);
  if (mask == 0) {
    const VlcCode empty = GetCoeffTokenCode(table, 0, 0);
    sink.Put(empty.bits, empty.length);
    return 0;
  }
  SparseBlock block;
  do {
    const int position = HighestBit(mask);
    mask ^= 1u << position;
    block.positions[block.count] = position;
    block.levels[block.count++] = levels[position];
  } while (mask != 0);
  PutLevels(sink, table, block);
  PutZeros(sink, block, static_cast<int>(levels.size()));
  return block.count;
}

}  // namespace

int WriteResidualBlockCavlc(BitWriter& writer, CoeffTokenClass table,
                            std::span<const int16_t> levels) {
  assert((table == CoeffTokenClass::kChromaDc) == (levels.size() == kChromaDcCoeffs));
  WritingSink sink{writer};
  const int total_coeff = PutBlock(sink, table, levels);
  writer = sink.writer;
  return total_coeff;
}

int WriteMbResidualCavlc(BitWriter& writer, MbContext& context) {
  const size_t start = writer.BitsWritten();
  ForEachResidualBlock(context, [&](auto block, const int16_t* levels) {
    return WriteResidualBlockCavlc(writer, GetCoeffTokenTable(context, block),
                                   block.CodedLevels(levels));
  });
  return static_cast<int>(writer.BitsWritten() - start);
}

int EstimateBlockBitsCavlc(std::span<const int16_t> levels) {
  EstimatingSink sink;
  PutBlock(sink, CoeffTokenClass::kBelow2, levels);
  return sink.total;
}

}  // namespace jvt
