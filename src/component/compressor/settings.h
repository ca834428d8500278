// What the host has told the compressor, through properties, session options and the settings blob.
#pragma once

#include <cstdint>

#include "component/compressor/client_interface.h"
#include "encoder/comp_params.h"
#include "host/host.h"
#include "lumivex/session_options.h"

namespace jvt {

// Flags are whole words, because the blob gives back whatever it was given.
struct CompSettings {
  uint32_t profile = kProfileMain;
  uint32_t level = 0;
  ClientUsage usage = ClientUsage::kDefaultSinglePass;
  uint32_t allowTemporalCompression = 1;
  uint32_t allowFrameReordering = 1;
  uint32_t numNonReferenceFrames = 0;
  uint32_t isMultiPass = 0;

  // In this group, 0 stands for "not given".
  double expectedFrameRate = 0;  // Frames per second.
  uint32_t maxKeyFrameInterval = 0;
  uint32_t maxPartialSyncFrameInterval = 0;
  uint32_t numberOfFramesToEncode = 0;
  uint32_t targetBitsPerSec = 0;
  lumivex::DataRateLimits dataRateLimits{};

  uint32_t quality = 0;  // 0..1023; holds where there is no bit rate.

  // As in the VUI (H.264 E.2.1); they start as "unspecified".
  uint32_t colorInfoSet = 0;
  uint32_t videoFullRange = 0;
  uint32_t colorPrimaries = 2;
  uint32_t transferFunction = 2;
  uint32_t colorMatrix = 2;
  uint32_t pixelAspectRatio = 0;
  uint32_t videoFormat = 5;

  // Kept for the blob; they do not reach the encoder.
  uint32_t cpbsValue = 0;
  float icrdValue = 0;
  uint32_t refnValue = 0;
};

// Takes over the session options that are set. `options` may be null.
void GetSettings(lumivex::SessionOptions* options, CompSettings& settings);

// The same for the bit rate alone, which may change from frame to frame. False if it is not set.
bool ReadTargetBitRate(lumivex::SessionOptions* options, CompSettings& settings);

}  // namespace jvt
