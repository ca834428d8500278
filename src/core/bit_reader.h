// The reader of one RBSP: a NAL unit without its emulation-prevention bytes.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/bits.h"

namespace jvt {

// Reads most significant bit first, and never touches memory outside the RBSP: bits past its end
// are zeros. Consuming such a bit, or meeting an invalid code, makes Failed() true for good, so a
// parser can read straight through and ask once.
//
// The reader does not own the bytes. It is cheap to copy: a hot loop works on a local copy, which
// lives in registers, and assigns it back.
class BitReader {
 public:
  // What ReadUe yields where no code starts. No valid code has this value.
  static constexpr uint32_t kInvalidUe = UINT32_MAX;

  BitReader() = default;
  explicit BitReader(std::span<const uint8_t> rbsp)
      : start_(rbsp.data()), size_(rbsp.size()), stop_bit_(FindStopBit(rbsp)) {}

  // The next bits, left-aligned. At least 57 of them are valid; zeros follow.
  uint64_t Window64() const {
    const size_t byte = position_ / 8;
    if (byte + 8 > size_) [[unlikely]]
      return LoadTail(start_, size_, byte) << position_ % 8;
    return LoadBigEndian64(start_ + byte) << position_ % 8;
  }

  // The next 32 bits.
  uint32_t Window() const { return static_cast<uint32_t>(Window64() >> 32); }

  // The next `count` bits, 0 to 32, without consuming them.
  uint32_t PeekBits(int count) const {
    assert(count >= 0 && count <= 32);
    return static_cast<uint32_t>(Window64() >> 1 >> (63 - count));
  }

  void SkipBits(size_t count) { position_ += count; }
  void SkipBytes(size_t count) { position_ += 8 * count; }

  // u(n), for n from 0 to 32.
  uint32_t ReadBits(int count) {
    const uint32_t value = PeekBits(count);
    SkipBits(count);
    return value;
  }

  bool ReadFlag() { return ReadBits(1) != 0; }

  // ue(v) (H.264 9.1). 32 zeros in a row fail the reader and give kInvalidUe.
  uint32_t ReadUe() {
    const uint64_t window = Window64();
    const int zeros = CountLeadingZeros(static_cast<uint32_t>(window >> 32));
    if (zeros >= 0 && zeros <= kMaxZerosInWindow) [[likely]] {
      SkipBits(2 * zeros + 1);
      return static_cast<uint32_t>(window >> (63 - 2 * zeros)) - 1;
    }
    if (zeros < 0) {
      Fail();
      return kInvalidUe;
    }
    SkipBits(zeros);
    return ReadBits(zeros + 1) - 1;
  }

  // se(v) (H.264 9.1.1). An invalid code gives INT32_MIN, which no valid one does.
  int32_t ReadSe() {
    const uint32_t code = ReadUe();
    const uint32_t magnitude = (code >> 1) + (code & 1);
    return static_cast<int32_t>((code & 1) != 0 ? magnitude : 0 - magnitude);
  }

  // The next `count` whole bytes, from a byte boundary. Fails and gives none if they are not there.
  std::span<const uint8_t> ReadBytes(size_t count) {
    assert(ByteAligned());
    const std::span<const uint8_t> rest = RemainingBytes();
    SkipBytes(count);
    return rest.first(count <= rest.size() ? count : 0);
  }

  // From the byte that holds the next bit to the end.
  std::span<const uint8_t> RemainingBytes() const {
    const size_t byte = position_ / 8;
    if (byte >= size_) return {};
    return {start_ + byte, size_ - byte};
  }

  bool ByteAligned() const { return position_ % 8 == 0; }
  void AlignToByte() { position_ = (position_ + 7) & ~size_t{7}; }

  // Passes rbsp_trailing_bits without looking at them.
  void SkipTrailingBits() {
    SkipBits(1);
    AlignToByte();
  }

  // more_rbsp_data() (H.264 7.2): the stop bit is the last set bit of the RBSP.
  bool MoreRbspData() const { return position_ < stop_bit_; }

  // Whether the stop bit was consumed as if it were data: the RBSP was cut short or is damaged.
  bool PassedStopBit() const { return position_ > stop_bit_; }

  // Bits consumed so far.
  size_t BitPosition() const { return position_; }

  bool Failed() const { return position_ > 8 * size_; }

  // For a parser that meets a bad value: from here on the reader yields zeros.
  void Fail() { position_ = 8 * size_ + 1; }

 private:
  // The longest prefix whose whole code lies within the 57 valid bits of a window.
  static constexpr int kMaxZerosInWindow = 28;

  static size_t FindStopBit(std::span<const uint8_t> rbsp) {
    size_t size = rbsp.size();
    while (size > 0 && rbsp[size - 1] == 0) --size;
    return size == 0 ? 0 : 8 * size - 1 - std::countr_zero(rbsp[size - 1]);
  }

  // Static, so that the call does not force a local reader into memory.
  [[gnu::noinline, gnu::pure]] static uint64_t LoadTail(const uint8_t* start, size_t size,
                                                        size_t byte) {
    uint64_t word = 0;
    for (int shift = 56; byte < size; ++byte, shift -= 8) word |= uint64_t{start[byte]} << shift;
    return word;
  }

  const uint8_t* start_ = nullptr;
  size_t size_ = 0;      // Bytes.
  size_t position_ = 0;  // Bits. It only moves past the end by failing, and never comes back.
  size_t stop_bit_ = 0;
};

// Sets `reader` on the first bit of `rbsp`, which must outlive it; an earlier failure is forgotten.
inline void InitBitReader(std::span<const uint8_t> rbsp, BitReader& reader) {
  reader = BitReader(rbsp);
}

}  // namespace jvt
