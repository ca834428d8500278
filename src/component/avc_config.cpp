#include "component/avc_config.h"

#include <algorithm>

namespace jvt {
namespace {

constexpr uint8_t kConfigurationVersion = 1;
// The header byte, profile_idc, the constraint flags and level_idc.
constexpr size_t kMinSpsBytes = 4;
constexpr size_t kLengthSizeOffset = 4;
constexpr uint8_t kLengthSizeMask = 0x03;  // The bits above are reserved, and written as 1.
constexpr uint8_t kSpsCountMask = 0x1F;    // Likewise.
constexpr uint8_t kPpsCountMask = 0xFF;

// The escaped unit without its prefix.
Result Unframe(NalFraming framing, std::span<const uint8_t> framed, std::vector<uint8_t>& unit) {
  const bool has_start_code = framing == NalFraming::kStartCodes || framing == NalFraming::kRaw;
  const size_t prefix = has_start_code ? kStartCode.size() : LengthPrefixBytes(framing);
  if (prefix == 0) return Result::kFailed;
  if (framed.empty() || framed.size() > kMaxParameterSetBytes) return Result::kParamErr;

  std::array<uint8_t, kStartCode.size() + MaxEscapedSize(kMaxParameterSetBytes)> escaped;
  if (framing == NalFraming::kRaw) {
    framed = std::span(escaped).first(WriteAnnexBNalUnit(framed, escaped.data()));
  }
  if (framed.size() <= prefix || framed.size() > kMaxParameterSetBytes) return Result::kParamErr;
  unit.assign(framed.begin() + prefix, framed.end());
  return Result::kOk;
}

void AppendOnlySet(uint8_t count_mask, std::span<const uint8_t> unit,
                   std::vector<uint8_t>& record) {
  record.push_back(~count_mask | 1);
  record.push_back(unit.size() >> 8);
  record.push_back(unit.size() & 0xFF);
  record.insert(record.end(), unit.begin(), unit.end());
}

// Takes a count of 1, a 16-bit length and a unit off the front of `rest`.
Result TakeOnlySet(uint8_t count_mask, std::span<const uint8_t>& rest, ParameterSetUnit& unit) {
  if (rest.size() < 3 || (rest[0] & count_mask) != 1) return Result::kUnsupported;
  const size_t length = rest[1] << 8 | rest[2];
  rest = rest.subspan(3);
  if (length > kMaxParameterSetBytes || length > rest.size()) return Result::kUnsupported;
  std::copy_n(rest.begin(), length, unit.buffer.begin());
  unit.size = RemoveEmulationPrevention(std::span(unit.buffer).first(length));
  rest = rest.subspan(length);
  return Result::kOk;
}

}  // namespace

Result BuildAvcC(NalFraming input_framing, std::span<const uint8_t> sps,
                 std::span<const uint8_t> pps, NalFraming output_framing,
                 std::vector<uint8_t>& record) {
  const size_t length_size = LengthPrefixBytes(output_framing);
  if (length_size == 0) return Result::kFailed;
  std::vector<uint8_t> sps_unit;
  std::vector<uint8_t> pps_unit;
  JVT_TRY(Unframe(input_framing, sps, sps_unit));
  JVT_TRY(Unframe(input_framing, pps, pps_unit));
  if (sps_unit.size() < kMinSpsBytes) return Result::kParamErr;

  record = {kConfigurationVersion, sps_unit[1], sps_unit[2], sps_unit[3],
            static_cast<uint8_t>(~kLengthSizeMask | (length_size - 1))};
  AppendOnlySet(kSpsCountMask, sps_unit, record);
  AppendOnlySet(kPpsCountMask, pps_unit, record);
  return Result::kOk;
}

Result ParseAvcC(std::span<const uint8_t> record, AvcConfig& config) {
  if (record.size() <= kLengthSizeOffset) return Result::kUnsupported;
  config.nalLengthSize = (record[kLengthSizeOffset] & kLengthSizeMask) + 1;
  std::span<const uint8_t> rest = record.subspan(kLengthSizeOffset + 1);
  JVT_TRY(TakeOnlySet(kSpsCountMask, rest, config.sps));
  return TakeOnlySet(kPpsCountMask, rest, config.pps);
}

}  // namespace jvt
