// Bits as strings of binary digits. Spaces are for the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/entropy/bit_writer.h"

namespace jvt::test {

inline std::string Digits(std::string_view spaced) {
  std::string digits(spaced);
  std::erase(digits, ' ');
  return digits;
}

// What `write` gives to a BitWriter.
template <typename Write>
std::string WrittenDigits(Write write) {
  std::vector<uint8_t> buffer(1 << 14, 0xFF);
  BitWriter writer(buffer);
  write(writer);
  std::string digits;
  for (size_t i = 0; i < writer.BitsWritten(); ++i)
    digits += "01"[buffer[i / 8] >> (7 - i % 8) & 1];
  return digits;
}

// With the trailing bits added.
inline std::vector<uint8_t> RbspOf(std::string_view spaced) {
  const std::string digits = Digits(spaced) + '1';
  std::vector<uint8_t> rbsp((digits.size() + 7) / 8);
  for (size_t i = 0; i < digits.size(); ++i) rbsp[i / 8] |= (digits[i] - '0') << (7 - i % 8);
  return rbsp;
}

}  // namespace jvt::test
