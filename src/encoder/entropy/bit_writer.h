// Writes the bits of one RBSP, most significant first, into a caller's buffer.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace jvt {

// Nothing is ever stored outside the buffer. Bits that do not fit are dropped but still counted,
// so writers stay straight-line code and ask Overflowed() once at the end, and a writer without a
// buffer is a bit counter. Up to eight bytes behind the last bit are overwritten with zeros.
//
// A copy is a bookmark: assigning it back takes back everything written since, an overflow too.
class BitWriter {
 public:
  static constexpr int kMaxBitsPerWrite = 32;

  BitWriter() = default;
  explicit BitWriter(std::span<uint8_t> buffer) : buffer_(buffer) {}

  // u(n): the low `count` bits of `value`, 0 to 32 of them. Higher bits of `value` are ignored.
  void WriteBits(uint32_t value, int count) {
    assert(count >= 0 && count <= kMaxBitsPerWrite);
    const size_t byte = position_ / 8;
    const int used = position_ % 8;
    const uint64_t bits = cache_ | (uint64_t{value} << 32 << (32 - count) >> used);
    position_ += count;
    cache_ = bits << ((used + count) & ~7);
    if (byte + sizeof bits <= buffer_.size()) [[likely]] {
      const uint64_t big_endian = __builtin_bswap64(bits);
      std::memcpy(buffer_.data() + byte, &big_endian, sizeof bits);
    } else if (byte < buffer_.size()) {
      StoreTail(bits, buffer_.subspan(byte));
    }
  }

  void WriteFlag(bool flag) { WriteBits(flag ? 1 : 0, 1); }

  // Fills the current byte, if one is begun, with copies of `bit`.
  void AlignWith(bool bit) { WriteBits(bit ? 0xFF : 0, static_cast<int>(-position_ % 8)); }

  // A counter can be told a number of bits in place of the bits.
  bool IsCounter() const { return buffer_.empty(); }
  void CountBits(int count) {
    assert(IsCounter());
    position_ += count;
  }

  size_t BitsWritten() const { return position_; }
  bool Overflowed() const { return position_ > 8 * buffer_.size(); }

  // The complete bytes so far, as far as they fit.
  std::span<uint8_t> Bytes() const {
    return buffer_.first(std::min(position_ / 8, buffer_.size()));
  }

 private:
  static void StoreTail(uint64_t bits, std::span<uint8_t> tail);

  std::span<uint8_t> buffer_;
  size_t position_ = 0;  // In bits.
  uint64_t cache_ = 0;   // The bits of the byte that is begun, left-aligned; zeros below them.
};

// The codeNum of se(v): 0, 1, -1, 2, -2 become 0, 1, 2, 3, 4 (H.264 9.1.1).
constexpr uint32_t SignedCodeNum(int32_t value) {
  const uint32_t doubled = 2 * static_cast<uint32_t>(value);
  return value > 0 ? doubled - 1 : 0 - doubled;
}

// The length of ue(v).
constexpr int UeBits(uint32_t value) { return 2 * std::bit_width(uint64_t{value} + 1) - 1; }

// ue(v), for values up to 2^32 - 2.
inline void WriteUe(BitWriter& writer, uint32_t value) {
  assert(value != UINT32_MAX);
  int length = UeBits(value);
  if (length > BitWriter::kMaxBitsPerWrite) [[unlikely]] {
    writer.WriteBits(0, length - BitWriter::kMaxBitsPerWrite);
    length = BitWriter::kMaxBitsPerWrite;
  }
  writer.WriteBits(value + 1, length);
}

// se(v), for any value but INT32_MIN.
inline void WriteSe(BitWriter& writer, int32_t value) { WriteUe(writer, SignedCodeNum(value)); }

// rbsp_trailing_bits. Bytes() is then the whole RBSP.
void WriteTrailingBits(BitWriter& writer);

// Sets `writer` on the first bit of `buffer`, which must outlive it; what it wrote before is
// forgotten.
inline void InitBitWriter(std::span<uint8_t> buffer, BitWriter& writer) {
  writer = BitWriter(buffer);
}

}  // namespace jvt
