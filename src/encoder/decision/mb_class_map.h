// A texture class for each macroblock of a source picture, by which the fast intra decision narrows
// its search.
#pragma once

#include <cstdint>
#include <vector>

#include "core/picture_buffer.h"
#include "encoder/precomp_analysis.h"

namespace jvt {

enum class MbTexture : uint8_t {
  // At fine quantisation. All but kBusy have no 8x8 variance above the picture's mean.
  kFlat = 0,
  kHorizontal = 1,  // Every row stays close to its first sample.
  kVertical = 2,    // Every column does.
  kQuiet = 3,
  kBusy = 15,
  // At coarse quantisation, where the threshold rises with the QP.
  kCoarseQuiet = 5,
  kCoarseBusy = 50,
};

struct MbClassMap {
  MbClassMap(int width_in_mbs, int height_in_mbs) : classes(width_in_mbs * height_in_mbs) {}

  std::vector<MbTexture> classes;  // In raster order.
};

// All macroblocks flat. Throws std::bad_alloc.
inline MbClassMap CreateMbClassMap(int width_in_mbs, int height_in_mbs) {
  return MbClassMap(width_in_mbs, height_in_mbs);
}

// Frees the classes; the map is empty afterwards.
inline void FreeMbClassMap(MbClassMap& map) { map.classes = {}; }

// `analysis` describes `picture`, which still holds the source samples.
void ClassifyMbs(const PictureBuffer& picture, int qp, const PrecompAnalysis& analysis,
                 MbClassMap& map);

}  // namespace jvt
