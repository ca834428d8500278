// The macroblock context with what only the encoder's searches and decisions need.
#pragma once

#include <cstdint>
#include <optional>

#include "core/mb_context.h"
#include "encoder/frame_data.h"

namespace jvt {

// A conferencing picture may be a stack of sub-frames, one from each participant. The receiver
// may lose them separately, so none is predicted from another.
struct SubFrameBounds {
  int firstRow = 0;  // Luma rows, both inclusive.
  int lastRow = 0;
  bool edgeRow = false;  // The macroblock lies in the sub-frame's first or last row.

  // The rows whose interpolation reads nothing outside the sub-frame.
  int FirstInnerRow() const { return firstRow + 2; }
  int LastInnerRow() const { return lastRow - 3; }
};

struct EncoderMbContext : MbContext {
  // The macroblock's source samples in aligned rows of 16. The decision copies them here before
  // any trial, since the picture is reconstructed in place.
  alignas(16) uint8_t sourceBlockLuma[kMbLumaSamples];
  alignas(16) uint8_t sourceBlockChroma[kMbChromaSamples];

  float lambda = 0;            // Of the macroblock's mode decision.
  bool sliceInterior = false;  // All eight macroblocks round this one belong to the slice.
  std::optional<SubFrameBounds> subFrame;

  EncoderFrameData& FrameData() const { return *frame->encoder; }
};

}  // namespace jvt
