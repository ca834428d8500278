#include <array>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <type_traits>

#include "encoder/entropy/level_mask.h"
#include "encoder/entropy/residual_writer.h"

namespace jvt {
namespace {

// Writing a block, counting its bits and estimating them are one procedure with three sinks. In it,
// `mask` has a bit for each level that is not zero and has not been dealt with.
struct WritingSink {
  BitWriter writer;  // A copy, to keep it in registers.

  void Put(uint32_t bits, int length) { writer.WriteBits(bits, length); }
  static int SuffixLengthAfter(int suffix_length, int magnitude) {
    return NextSuffixLength(suffix_length, magnitude);
  }
};

struct CountingSink {
  int total = 0;

  constexpr void Put(uint32_t, int length) { total += length; }
  static int SuffixLengthAfter(int suffix_length, int magnitude) {
    return NextSuffixLength(suffix_length, magnitude);
  }
};

struct EstimatingSink : CountingSink {
  // One step at a time, also from 0, where the code itself can take two.
  static int SuffixLengthAfter(int suffix_length, int magnitude) {
    return suffix_length + (magnitude > kSuffixThresholds[suffix_length] ? 1 : 0);
  }
};

// Levels are coded from the highest frequency down.
constexpr int TakeHighest(uint32_t& mask) {
  const int position = HighestBit(mask);
  mask ^= 1u << position;
  return position;
}

// SSE2 has no instruction for this.
constexpr auto kBitsInByte = [] {
  std::array<uint8_t, 256> counts{};
  for (unsigned byte = 0; byte < counts.size(); ++byte) counts[byte] = std::popcount(byte);
  return counts;
}();

constexpr int TotalCoeffOf(uint32_t mask) {
  return kBitsInByte[mask & 0xFF] + kBitsInByte[mask >> 8];
}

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
                                             const int16_t* levels, uint32_t mask, int count) {
  int ones = 0;
  uint32_t signs = 0;
  for (; ones < kMaxTrailingOnes && mask != 0 && std::abs(levels[HighestBit(mask)]) == 1; ++ones) {
    signs = 2 * signs + (levels[TakeHighest(mask)] < 0);
  }
  const VlcCode token = GetCoeffTokenCode(table, count, ones);
  sink.Put(token.bits << ones | signs, token.length + ones);

  int suffix_length = InitialSuffixLength(count, ones);
  int least = ones < kMaxTrailingOnes ? 2 : 1;  // The smallest magnitude that can come next.
  while (mask != 0) {
    const int level = levels[TakeHighest(mask)], magnitude = std::abs(level);
    PutLevelCode(sink, 2 * (magnitude - least) + (level < 0), suffix_length);
    suffix_length = Sink::SuffixLengthAfter(suffix_length, magnitude);
    least = 1;
  }
}

// total_zeros and the runs.
template <typename Sink>
[[gnu::always_inline]] constexpr void PutZeros(Sink& sink, uint32_t mask, int count,
                                               int max_num_coeff) {
  if (count == max_num_coeff) return;
  int position = TakeHighest(mask);
  int zeros_left = position + 1 - count;
  const VlcCode total = max_num_coeff == kChromaDcCoeffs
                            ? GetTotalZerosChromaDcCode(count, zeros_left)
                            : GetTotalZerosCode(count, zeros_left);
  sink.Put(total.bits, total.length);
  while (mask != 0 && zeros_left > 0) {
    const int next = TakeHighest(mask), run = position - next - 1;
    const VlcCode code = GetRunBeforeCode(zeros_left, run);
    sink.Put(code.bits, code.length);
    zeros_left -= run;
    position = next;
  }
}

// What those take, by the mask, in a 4x4 block whose levels all have low frequencies, as most do.
constexpr auto kBitsOfZeros = [] {
  std::array<uint8_t, 1 << 10> bits{};
  for (uint32_t mask = 1; mask < bits.size(); ++mask) {
    CountingSink sink;
    PutZeros(sink, mask, TotalCoeffOf(mask), kBlockCoeffs);
    bits[mask] = sink.total;
  }
  return bits;
}();

// residual_block_cavlc. Returns TotalCoeff.
template <typename Sink>
[[gnu::always_inline]] inline int PutBlock(Sink& sink, CoeffTokenClass table,
                                           std::span<const int16_t> levels) {
  const uint32_t mask = NonZeroMask(levels);
  if (mask == 0) {
    const VlcCode empty = GetCoeffTokenCode(table, 0, 0);
    sink.Put(empty.bits, empty.length);
    return 0;
  }
  const int count = TotalCoeffOf(mask), max_num_coeff = static_cast<int>(levels.size());
  PutLevels(sink, table, levels.data(), mask, count);
  if (std::is_base_of_v<CountingSink, Sink> && max_num_coeff != kChromaDcCoeffs &&
      mask < kBitsOfZeros.size()) {
    sink.Put(0, kBitsOfZeros[mask]);
  } else {
    PutZeros(sink, mask, count, max_num_coeff);
  }
  return count;
}

// Calls `put(sink)` with the sink that suits the writer.
template <typename Put>
[[gnu::always_inline]] inline void WithSink(BitWriter& writer, Put put) {
  if (writer.IsCounter()) {
    CountingSink sink;
    put(sink);
    writer.CountBits(sink.total);
  } else {
    WritingSink sink{writer};
    put(sink);
    writer = sink.writer;
  }
}

}  // namespace

int WriteResidualBlockCavlc(BitWriter& writer, CoeffTokenClass table,
                            std::span<const int16_t> levels) {
  assert((table == CoeffTokenClass::kChromaDc) == (levels.size() == kChromaDcCoeffs));
  int total_coeff = 0;
  WithSink(writer, [&](auto& sink) { total_coeff = PutBlock(sink, table, levels); });
  return total_coeff;
}

[[gnu::flatten]] int WriteMbResidualCavlc(BitWriter& writer, MbContext& context) {
  const size_t start = writer.BitsWritten();
  WithSink(writer, [&](auto& sink) {
    ForEachResidualBlock(context, [&](auto block, const int16_t* levels) {
      return PutBlock(sink, GetCoeffTokenTable(context, block), block.CodedLevels(levels));
    });
  });
  return static_cast<int>(writer.BitsWritten() - start);
}

int EstimateBlockBitsCavlc(std::span<const int16_t> levels) {
  EstimatingSink sink;
  PutBlock(sink, CoeffTokenClass::kBelow2, levels);
  return sink.total;
}

}  // namespace jvt
