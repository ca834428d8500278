// What the header parsers share: elements with their ranges, and the NAL unit header.
#pragma once

#include <cstdint>

#include "core/bit_reader.h"
#include "core/nal_units.h"
#include "platform/result.h"

namespace jvt {

// Reads syntax elements that have a range. A value outside it is replaced by one inside, so the
// parser can go on safely, and the first such element is remembered for Check().
class HeaderReader {
 public:
  // `parser` names the caller in messages.
  HeaderReader(BitReader& bits, const char* parser) : bits_(bits), parser_(parser) {}

  bool Flag() { return bits_.ReadFlag(); }
  int Bits(int count) { return static_cast<int>(bits_.ReadBits(count)); }
  uint32_t AnyUe() { return bits_.ReadUe(); }

  int Ue(const char* name, int max) { return InRange(name, bits_.ReadUe(), 0, max); }
  int Se(const char* name, int min = -INT32_MAX, int max = INT32_MAX) {
    return InRange(name, bits_.ReadSe(), min, max);
  }
  int InRange(const char* name, int64_t value, int min, int max) {
    if (value >= min && value <= max) return static_cast<int>(value);
    if (!bad_element_) bad_element_ = name;
    return min;
  }

  // kBadData, after a message, if the unit has ended early or an element was out of range.
  Result Check() const;

 private:
  BitReader& bits_;
  const char* parser_;
  const char* bad_element_ = nullptr;
};

// Reads the header byte of a parameter set or SEI unit, which must be of `type`. `parser` and
// `unit` name the caller and that type in the message that goes with kBadData.
Result PullNalHeader(BitReader& reader, NalUnitType type, const char* parser, const char* unit);

}  // namespace jvt
