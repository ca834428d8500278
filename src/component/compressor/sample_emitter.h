// How a coded picture ends the stay of its source frame: as a sample, or without one.
#pragma once

#include <cstdint>
#include <span>

#include "component/compressor/comp_glob.h"

namespace jvt {

// Hands the picture to the session with the queued frame of its display time, which then leaves the
// queue. kParamErr if there is no such frame; kFailed for a picture that is not I, P or B.
Result EmitEncodedFrame(CompGlob& glob, const FrameMetaData& meta, std::span<const uint8_t> bytes);

// Takes the source frame of a picture that is stored for later out of the queue.
Result ReleaseAFrame(CompGlob& glob, const std::optional<FrameMetaData>& meta);

}  // namespace jvt
