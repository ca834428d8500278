/*
 * Stores a word bytewise where eight bytes would overrun the buffer, and closes an RBSP with its
 * stop bit.
 */
#include "encoder/entropy/bit_writer.h"

namespace jvt {

void BitWriter::StoreTail(uint64_t bits, std::span<uint8_t> tail) {
  for (uint8_t& byte : tail) {
    byte = static_cast<uint8_t>(bits >> 56);
    bits <<= 8;
  }
}

void WriteTrailingBits(BitWriter& writer) {
  writer.WriteFlag(true);
  writer.AlignWith(false);
}

}  // namespace jvt
