/*
 * Recognises a stacked composite from its size alone once the usage allows it, trying three fixed
 * sub-frame sizes.
 */
#include "encoder/sub_frame_layout.h"

#include "platform/diagnostics.h"

namespace jvt {

std::optional<Palaver1x4Config> DetectSubFrameLayout(const compParams& params) {
  if (params.usage != Usage::kPalaver) return std::nullopt;
  // Sizes are compared after rounding to whole macroblocks.
  const int width = kMbSize * params.WidthInMbs(), height = kMbSize * params.HeightInMbs();
  for (const Palaver1x4Config layout : {Palaver1x4Config{80, 64}, {160, 128}, {320, 240}}) {
    const int count = height / layout.subFrameHeight;
    if (width != layout.subFrameWidth || height % layout.subFrameHeight != 0) continue;
    // 320x480 holds two sub-frames of 320x240 and matches; 320x240 holds just one and does not.
    if (count < 2 || count > Palaver1x4Config::kMaxSubFrames) continue;
    Diagnose("####\n\nPalaver1x4Config detected! sub frame: %3dx%3d total: %3dx%3d\n\n####\n",
             layout.subFrameWidth, layout.subFrameHeight, width, height);
    return layout;
  }
  return std::nullopt;
}

}  // namespace jvt
