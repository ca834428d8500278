#include "core/nal_units.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/bits.h"

namespace jvt {
namespace {

constexpr uint8_t kEscapeByte = 3;

// The offset of the first 00 00 `third` in `bytes`, or their size. The library's memchr passes over
// coded data, in which one byte in 256 matches, many bytes at a time.
size_t FindAfterTwoZeros(std::span<const uint8_t> bytes, uint8_t third) {
  for (size_t at = 2; at < bytes.size(); ++at) {
    const void* found = std::memchr(&bytes[at], third, bytes.size() - at);
    if (found == nullptr) break;
    at = static_cast<const uint8_t*>(found) - bytes.data();
    if (bytes[at - 1] == 0 && bytes[at - 2] == 0) return at - 2;
  }
  return bytes.size();
}

// Hands `put` each byte of the escaped unit with its offset, and returns the count. A unit that
// ends in cabac_zero_words ends in 00 00 and takes a final escape byte (H.264 7.4.1), so that its
// zeros are not taken for the byte stream's. A single zero at the end, which no RBSP has, stays as
// it is: a reader removes a 03 only after 00 00.
template <typename Put>
size_t EscapeNalUnit(std::span<const uint8_t> unit, Put put) {
  assert(!unit.empty());
  size_t size = 0;
  put(size++, unit[0]);
  int zeros = 0;
  for (const uint8_t byte : unit.subspan(1)) {
    if (zeros == 2 && byte <= kEscapeByte) {
      put(size++, kEscapeByte);
      zeros = 0;
    }
    put(size++, byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  if (zeros == 2) put(size++, kEscapeByte);
  return size;
}

void AppendUnescaped(std::span<uint8_t> unit, NalUnitList& units) {
  units.push_back(unit.first(RemoveEmulationPrevention(unit)));
}

}  // namespace

size_t FindStartCode(std::span<const uint8_t> bytes) { return FindAfterTwoZeros(bytes, 1); }

void SplitStartCodeNalUnits(std::span<uint8_t> sample, NalUnitList& units) {
  units.clear();
  for (bool first = true; !sample.empty(); first = false) {
    const size_t end = FindStartCode(sample);
    const bool last = end == sample.size();
    const std::span<uint8_t> unit = TrimTrailingZeros(sample.first(end));
    if (!unit.empty() || !(first || last)) AppendUnescaped(unit, units);
    sample = sample.subspan(last ? end : end + kShortStartCodeBytes);
  }
}

void SplitLengthPrefixedNalUnits(std::span<uint8_t> sample, size_t prefix_bytes,
                                 NalUnitList& units) {
  assert(prefix_bytes >= 1 && prefix_bytes <= 4);
  units.clear();
  while (sample.size() >= prefix_bytes) {
    size_t length = 0;
    for (const uint8_t byte : sample.first(prefix_bytes)) length = length << 8 | byte;
    length = std::min(length, sample.size() - prefix_bytes);
    AppendUnescaped(sample.subspan(prefix_bytes, length), units);
    sample = sample.subspan(prefix_bytes + length);
  }
}

void SplitTaggedSliceNalUnits(std::span<uint8_t> sample, NalUnitList& units) {
  units.clear();
  while (sample.size() >= kTaggedSliceHeaderBytes) {
    const size_t size = std::min<size_t>(LoadBigEndian32(sample.data()), sample.size());
    const std::span<uint8_t> tag = sample.first(kTaggedSliceHeaderBytes).last(kSliceTag.size());
    if (size < kTaggedSliceHeaderBytes || !std::ranges::equal(tag, kSliceTag)) break;
    units.push_back(sample.first(size).subspan(kTaggedSliceHeaderBytes));
    sample = sample.subspan(size);
  }
}

Result SplitNalUnits(NalFraming framing, std::span<uint8_t> sample, NalUnitList& units) {
  if (framing == NalFraming::kStartCodes) {
    SplitStartCodeNalUnits(sample, units);
  } else if (framing == NalFraming::kTaggedSlices) {
    SplitTaggedSliceNalUnits(sample, units);
  } else if (const size_t prefix_bytes = LengthPrefixBytes(framing); prefix_bytes != 0) {
    SplitLengthPrefixedNalUnits(sample, prefix_bytes, units);
  } else {
    return Result::kFailed;
  }
  return Result::kOk;
}

size_t RemoveEmulationPrevention(std::span<uint8_t> unit) {
  size_t size = 0;
  for (size_t read = 0; read < unit.size();) {
    const std::span<uint8_t> rest = unit.subspan(read);
    const size_t run = std::min(FindAfterTwoZeros(rest, kEscapeByte) + 2, rest.size());
    if (size != read) std::memmove(&unit[size], rest.data(), run);
    size += run;
    read += run + 1;
  }
  return size;
}

size_t WriteEscapedNalUnit(std::span<const uint8_t> unit, uint8_t* out) {
  return EscapeNalUnit(unit, [out](size_t at, uint8_t byte) { out[at] = byte; });
}

size_t EscapedSize(std::span<const uint8_t> unit) {
  return EscapeNalUnit(unit, [](size_t, uint8_t) {});
}

size_t WriteAnnexBNalUnit(std::span<const uint8_t> unit, uint8_t* out) {
  std::ranges::copy(kStartCode, out);
  return kStartCode.size() + WriteEscapedNalUnit(unit, out + kStartCode.size());
}

}  // namespace jvt
