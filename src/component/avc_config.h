// The AVC decoder configuration record, 'avcC' (ISO/IEC 14496-15), with one SPS and one PPS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "control/encoder_library.h"
#include "core/nal_units.h"
#include "decoder/decoder_library.h"
#include "lumivex/types.h"
#include "platform/result.h"

namespace jvt {

inline constexpr lumivex::Code kAvcCExtension = lumivex::FourCC("avcC");

// A NAL unit without emulation prevention, header byte first.
struct ParameterSetUnit {
  std::array<uint8_t, kMaxParameterSetBytes> buffer;
  size_t size = 0;

  std::span<const uint8_t> Bytes() const { return {buffer.data(), size}; }
};

struct AvcConfig {
  size_t nalLengthSize = 0;  // 1 to 4.
  ParameterSetUnit sps;
  ParameterSetUnit pps;
};

// Builds the record for samples in `output_framing`, one of the length framings. The parameter sets
// come in `input_framing`: behind a four-byte start code or a length, or raw and not yet escaped.
// kFailed for other framings; kParamErr for a set that is cut short or, with its prefix, longer
// than kMaxParameterSetBytes.
Result BuildAvcC(NalFraming input_framing, std::span<const uint8_t> sps,
                 std::span<const uint8_t> pps, NalFraming output_framing,
                 std::vector<uint8_t>& record);

// kUnsupported for a record that is malformed or holds other than one set of each kind.
Result ParseAvcC(std::span<const uint8_t> record, AvcConfig& config);

// Also describes the pictures, or fails as the SPS parser does.
inline Result ParseAvcC(std::span<const uint8_t> record, AvcConfig& config,
                        OutputGeometry& geometry) {
  JVT_TRY(ParseAvcC(record, config));
  return JVTLibDecoParseSPS(config.sps.Bytes(), geometry);
}

}  // namespace jvt
