/*
 * Copies coded units into the caller's buffer, each behind the start code or length prefix that
 * its framing asks for, or bare. Each writer takes `room` by reference and moves it past what it
 * wrote, so calls chain and a later unit lands right behind an earlier one. FramedPictureBytes
 * adds up the same sizes without writing and must stay in step with the writers.
 */
#include "control/output_framing.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/diagnostics.h"

namespace jvt {
namespace {

constexpr size_t kMaxSeiBytes = 1024;

// The size is checked before the copy, so a refusal leaves both the buffer and `room` as they
// were.
Result WriteBytes(std::span<const uint8_t> bytes, std::span<uint8_t>& room) {
  if (bytes.size() > room.size()) {
    return Refuse(Result::kParamErr, "{JVTLibCompWriteNalUnits} the output buffer is too small\n");
  }
  std::ranges::copy(bytes, room.begin());
  room = room.subspan(bytes.size());
  return Result::kOk;
}

Result WriteEscaped(std::span<const uint8_t> unit, std::span<uint8_t>& room) {
  // WriteEscapedNalUnit gets a bare pointer and no end, so it may write straight into `room` only
  // when the worst case fits.
  if (room.size() >= MaxEscapedSize(unit.size())) {
    room = room.subspan(WriteEscapedNalUnit(unit, room.data()));
    return Result::kOk;
  }
  // It may well fit: few units need many escapes.
  std::vector<uint8_t> escaped(MaxEscapedSize(unit.size()));
  // Cut to the real length, so that WriteBytes refuses only a unit that truly does not fit.
  escaped.resize(WriteEscapedNalUnit(unit, escaped.data()));
  return WriteBytes(escaped, room);
}

// The escaped length is known only after writing, so start-code bytes fill the prefix first and
// the length replaces them at the end. `prefix_bytes` may not exceed the size of kStartCode.
Result WriteWithLength(size_t prefix_bytes, std::span<const uint8_t> unit,
                       std::span<uint8_t>& room) {
  const std::span<uint8_t> start = room;
  JVT_TRY(WriteBytes(std::span(kStartCode).first(prefix_bytes), room));  // Keeps the place.
  JVT_TRY(WriteEscaped(unit, room));
  const uint64_t length = start.size() - room.size() - prefix_bytes;
  // Two bytes hold up to 65535: 65536 >> 16 is 1 and is refused. By then the unit is written and
  // `room` has moved.
  if (length >> (8 * prefix_bytes) != 0) {
    return Refuse(Result::kParamErr,
                  "{JVTLibCompWriteNalUnits} a NAL unit of %lu bytes is too long for a %zu-byte "
                  "length\n",
                  length, prefix_bytes);
  }
  // High byte first: 300 in two bytes becomes 1, 44.
  for (size_t i = 0; i < prefix_bytes; ++i) {
    start[i] = static_cast<uint8_t>(length >> (8 * (prefix_bytes - 1 - i)));
  }
  return Result::kOk;
}

// As WriteNalUnit writes it, in a framing that escapes.
size_t FramedUnitBytes(NalFraming framing, std::span<const uint8_t> unit) {
  return UnitPrefixBytes(framing) + EscapedSize(unit);
}

}  // namespace

Result WriteNalUnit(NalFraming framing, std::span<const uint8_t> unit, std::span<uint8_t>& room) {
  if (framing == NalFraming::kRaw) return WriteBytes(unit, room);
  if (framing == NalFraming::kStartCodes) {
    JVT_TRY(WriteBytes(kStartCode, room));
    return WriteEscaped(unit, room);
  }
  const size_t prefix_bytes = LengthPrefixBytes(framing);
  // No prefix size means a framing that cannot be written unit by unit.
  return prefix_bytes != 0 ? WriteWithLength(prefix_bytes, unit, room) : Result::kFailed;
}

Result JVTLibCompWriteNalUnits(NalFraming framing, const CompFrameResult& picture,
                               std::span<uint8_t>& room) {
  if (framing == NalFraming::kRaw) return Result::kFailed;
  if (framing == NalFraming::kTaggedSlices) return WriteBytes(picture.taggedSlices, room);
  for (const std::span<const uint8_t> unit : picture.nalUnits) {
    // A failure here leaves the earlier units in the buffer and `room` behind them.
    JVT_TRY(WriteNalUnit(framing, unit, room));
  }
  return Result::kOk;
}

size_t FramedPictureBytes(const CompCore& core, NalFraming framing, const CompFrameResult& picture,
                          bool with_sei) {
  if (framing == NalFraming::kTaggedSlices) return picture.taggedSlices.size();
  size_t bytes = 0;
  for (const std::span<const uint8_t> unit : picture.nalUnits) {
    bytes += FramedUnitBytes(framing, unit);
  }
  std::array<uint8_t, kMaxSeiBytes> work;
  std::span<uint8_t> sei = work;
  // An SEI that cannot be made adds nothing to the size; it is not an error here.
  if (with_sei && !Failed(CompGetBufferingPeriodSEI(core, sei))) {
    bytes += FramedUnitBytes(framing, sei);
  }
  return bytes;
}

Result JVTLibCompWriteBufferingPeriodSei(const CompCore& core, NalFraming framing,
                                         std::span<uint8_t>& room) {
  std::array<uint8_t, kMaxSeiBytes> work;
  std::span<uint8_t> unit = work;
  JVT_TRY(CompGetBufferingPeriodSEI(core, unit));
  return WriteNalUnit(framing, unit, room);
}

}  // namespace jvt
