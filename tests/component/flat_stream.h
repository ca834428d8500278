// Hand-made pictures of one row of macroblocks, each macroblock a slice: flat I_PCM, or skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/nal_units.h"

namespace jvt::test {

using Bytes = std::vector<uint8_t>;

struct FlatFormat {
  int widthInMbs = 2;
  int cropLeft = 0;  // In pairs of samples.
  int cropBottom = 0;
  bool fullRange = false;
  bool describesColour = false;  // Primaries 6, transfer 6, matrix 5.
};

// NAL units without emulation prevention.
Bytes FlatSps(const FlatFormat& format);
Bytes FlatPps();

Bytes FlatAvcC(const FlatFormat& format, NalFraming framing = NalFraming::kLength4);

struct FlatPicture {
  char type;  // 'I' is an IDR picture, 'P' a reference picture, 'B' none.
  int frameNum;
  int poc;
  std::vector<std::optional<uint8_t>> luma;  // By macroblock; nothing: skipped.
};

Bytes FlatSample(const FlatPicture& picture, NalFraming framing = NalFraming::kLength4);

}  // namespace jvt::test
