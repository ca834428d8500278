// Puts the encoder's NAL units into the caller's buffer, in the caller's framing.
//
// Each routine writes at the start of `room` and leaves in `room` what is still free. kParamErr if
// the output does not fit `room` or a unit does not fit its length prefix; kFailed for a framing
// that the routine does not write. They may throw std::bad_alloc.
#pragma once

#include <cstdint>
#include <span>

#include "core/nal_units.h"
#include "encoder/comp_core.h"
#include "platform/result.h"

namespace jvt {

// One unescaped unit, in any framing but kTaggedSlices.
Result WriteNalUnit(NalFraming framing, std::span<const uint8_t> unit, std::span<uint8_t>& room);

// The slices of a coded picture, in any framing but kRaw.
Result JVTLibCompWriteNalUnits(NalFraming framing, const CompFrameResult& picture,
                               std::span<uint8_t>& room);

// The bytes that JVTLibCompWriteNalUnits writes of `picture`, after the buffering-period SEI if
// `with_sei`; that SEI only in a framing that has it.
size_t FramedPictureBytes(const CompCore& core, NalFraming framing, const CompFrameResult& picture,
                          bool with_sei);

// In any framing but kTaggedSlices.
Result JVTLibCompWriteBufferingPeriodSei(const CompCore& core, NalFraming framing,
                                         std::span<uint8_t>& room);

}  // namespace jvt
