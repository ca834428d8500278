// NAL units: their header, their escaping, and the framings that put several into one sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"

namespace jvt {

// nal_unit_type (H.264 Table 7-1).
enum class NalUnitType : uint8_t {
  kUnspecified = 0,
  kSlice = 1,
  kPartitionA = 2,
  kPartitionB = 3,
  kPartitionC = 4,
  kIdrSlice = 5,
  kSei = 6,
  kSps = 7,
  kPps = 8,
  kAccessUnitDelimiter = 9,
  kEndOfSequence = 10,
  kEndOfStream = 11,
  kFiller = 12,
};

// The first byte of a NAL unit (H.264 7.3.1).
struct NalHeader {
  bool forbidden_zero_bit = false;
  int nal_ref_idc = 0;
  NalUnitType nal_unit_type = NalUnitType::kUnspecified;
};

constexpr NalHeader UnpackNalHeader(uint8_t byte) {
  return {byte >> 7 != 0, byte >> 5 & 3, static_cast<NalUnitType>(byte & 0x1F)};
}

// An empty unit is of type kUnspecified.
constexpr NalUnitType NalUnitTypeOf(std::span<const uint8_t> unit) {
  return UnpackNalHeader(unit.empty() ? 0 : unit[0]).nal_unit_type;
}

constexpr bool IsSlice(NalUnitType type) {
  return type == NalUnitType::kSlice || type == NalUnitType::kIdrSlice;
}

constexpr bool IsSliceUnit(std::span<const uint8_t> unit) { return IsSlice(NalUnitTypeOf(unit)); }

// How the units of a sample are delimited. The values cross the library fronts.
enum class NalFraming : int32_t {
  kStartCodes = 0,    // H.264 Annex B.
  kRaw = 1,           // One bare unit; only the encoder's parameter sets come this way.
  kTaggedSlices = 2,  // Records of a big-endian 32-bit size, kSliceTag and an unescaped unit.
  kLength1 = 3,       // Each unit follows its big-endian length, escapes included.
  kLength2 = 4,
  kLength4 = 5,
};

// The width of a framing's length prefix; 0 if it has none.
constexpr size_t LengthPrefixBytes(NalFraming framing) {
  switch (framing) {
    case NalFraming::kLength1:
      return 1;
    case NalFraming::kLength2:
      return 2;
    case NalFraming::kLength4:
      return 4;
    default:
      return 0;
  }
}

inline constexpr std::array<uint8_t, 4> kStartCode = {0, 0, 0, 1};
inline constexpr size_t kShortStartCodeBytes = 3;  // The first zero is optional.
inline constexpr std::array<uint8_t, 4> kSliceTag = {'l', 'v', 'j', 'v'};
// The size and the tag. A tagged record's size counts them too.
inline constexpr size_t kTaggedSliceHeaderBytes = 8;

// What a framing puts before each unit: a start code, a length, or a record's size and tag.
constexpr size_t UnitPrefixBytes(NalFraming framing) {
  switch (framing) {
    case NalFraming::kStartCodes:
      return kStartCode.size();
    case NalFraming::kTaggedSlices:
      return kTaggedSliceHeaderBytes;
    default:
      return LengthPrefixBytes(framing);
  }
}

// The units of a sample in order, each from its header byte on. They point into the sample, and
// may be empty.
using NalUnitList = std::vector<std::span<uint8_t>>;

// The splitters replace the contents of `units`. The first two remove the emulation-prevention
// bytes in place, so the sample is altered. A unit whose length runs past the sample is cut there.
void SplitStartCodeNalUnits(std::span<uint8_t> sample, NalUnitList& units);
void SplitLengthPrefixedNalUnits(std::span<uint8_t> sample, size_t prefix_bytes,
                                 NalUnitList& units);
// Stops at the first record with another tag or an impossible size.
void SplitTaggedSliceNalUnits(std::span<uint8_t> sample, NalUnitList& units);

// Splits by `framing`; kFailed for kRaw and for a value that names no framing.
Result SplitNalUnits(NalFraming framing, std::span<uint8_t> sample, NalUnitList& units);

// The offset of the first 00 00 01 in `bytes`; their size if there is none.
size_t FindStartCode(std::span<const uint8_t> bytes);

// `bytes` without the zero bytes at their end, which belong to the byte stream and not to a unit.
template <typename Byte>
constexpr std::span<Byte> TrimTrailingZeros(std::span<Byte> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  return bytes;
}

// Removes the emulation-prevention bytes in place and returns the new size.
size_t RemoveEmulationPrevention(std::span<uint8_t> unit);

// The most bytes that a unit of `size` bytes takes once escaped.
constexpr size_t MaxEscapedSize(size_t size) { return size + size / 2; }

// Writes `unit` (not empty) with emulation-prevention bytes and returns the bytes written.
// `out` holds MaxEscapedSize(unit.size()) bytes.
size_t WriteEscapedNalUnit(std::span<const uint8_t> unit, uint8_t* out);

// What WriteEscapedNalUnit would return: NumBytesInNALunit of H.264 7.4.1.
size_t EscapedSize(std::span<const uint8_t> unit);

// The same after kStartCode, for which `out` has room too.
size_t WriteAnnexBNalUnit(std::span<const uint8_t> unit, uint8_t* out);

}  // namespace jvt
