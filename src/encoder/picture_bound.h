// The most bytes that one coded picture can take, so that every buffer that is to hold one can be
// sized before any picture is coded.
#pragma once

#include <cstddef>

#include "core/nal_units.h"
#include "encoder/comp_params.h"

namespace jvt {

// The buffering-period SEI unit: its header byte, payloadType and payloadSize (one byte each), a
// payload of ue(seq_parameter_set_id) (11 bits at most, for id 31) and the two 32-bit delays at
// most, which its own stop bit and alignment round to 10 bytes, and rbsp_trailing_bits.
inline constexpr size_t kMaxBufferingPeriodSeiBytes = 1 + 1 + 1 + 10 + 1;

// The most bytes that a unit of `unit_bytes` unescaped bytes takes in `framing`, with its start
// code, length prefix or record header. kRaw and kTaggedSlices have no escapes.
constexpr size_t MaxFramedUnitBytes(NalFraming framing, size_t unit_bytes) {
  const bool escaped = framing != NalFraming::kRaw && framing != NalFraming::kTaggedSlices;
  return UnitPrefixBytes(framing) + (escaped ? MaxEscapedSize(unit_bytes) : unit_bytes);
}

// The most bytes that one picture of an encoder with `params` can take in `framing`: its slices,
// with the cabac_zero_words that they may need, and on an IDR picture the buffering-period SEI
// when the stream carries one.
size_t MaxCodedPictureBytes(const compParams& params, NalFraming framing);

}  // namespace jvt
