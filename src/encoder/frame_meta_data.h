// What the encoder reports about one coded picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace jvt {

// The compressor keeps this record in the host's multi-pass storage, byte for byte, so its layout
// is fixed and has no padding. Flags are 0 or 1.
struct FrameMetaData {
  uint32_t frameFlags = 0;  // The caller's flags since the last P picture; P pictures only.
  int8_t sliceType = 0;     // slice_type: 0 or 5 P, 1 or 6 B, 2 or 7 I.
  std::array<uint8_t, 3> reserved{};
  uint32_t idrFlag = 0;
  uint32_t syncFlag = 0;  // Equal to idrFlag.
  uint32_t nonIdrIntraFlag = 0;
  uint32_t bFlag = 0;
  uint32_t referenceFlag = 0;    // An I or P picture.
  uint32_t staticFrameFlag = 0;  // The correlation with the picture before is above 0.99.
  uint32_t sceneChangeFlag = 0;
  int8_t qp = 0;         // As the rate controller reports it (a mean over macroblocks), truncated.
  int8_t pictureQp = 0;  // The QP of the slice headers.
  uint16_t maskingStrength = 0;
  uint16_t meanMotionCost = 0;     // Of the picture's motion field.
  uint16_t precompMotionCost = 0;  // Of the look-ahead's coarse pass against the picture before.
  int32_t displayDuration = 0;     // Host time units.
  int32_t displayTime = 0;         // Host time units, low 32 bits.
  uint32_t frameBits = 0;
  int32_t poc = 0;
  uint32_t displayIndex = 0;  // Position in display order, from 0.
  float skippedShare = 0;     // Share of the macroblocks that are skipped, 0..1.
  int32_t cpbDelayMs = 0;     // Wait in the modelled coded picture buffer; negative: underflow.
  float framesPerSec = 0;     // From the picture's rate record.
  uint32_t bitsPerSec = 0;    // Likewise.
  float psnr = 0;
};

static_assert(sizeof(FrameMetaData) == 84 && std::is_trivially_copyable_v<FrameMetaData>);
static_assert(offsetof(FrameMetaData, idrFlag) == 8 && offsetof(FrameMetaData, qp) == 36 &&
              offsetof(FrameMetaData, displayDuration) == 44 &&
              offsetof(FrameMetaData, displayIndex) == 60 && offsetof(FrameMetaData, psnr) == 80);

}  // namespace jvt
