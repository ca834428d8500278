// What the picture-level controller measures of the pictures that it is to code.
#pragma once

#include <cstdint>
#include <optional>

#include "control/rate/picture_rate.h"
#include "core/picture_buffer.h"
#include "encoder/precomp_analysis.h"

namespace jvt {

// How busy each picture is beside the one before, by the flattest quadrant of every macroblock.
class RelativeActivity {
 public:
  // Takes the next picture. The mean normalised activity of Test Model 5: between 0.5 and 2.
  double PicRC_ActivityPass(const PrecompAnalysis& analysis);

 private:
  double previous_mean_ = 400;
};

// 0 (flat) to kTextureIndexCount - 1, by the flattest 4x4 block of every macroblock. This reads the
// whole luma plane on one thread, so it is called only where a rule needs it.
int TextureIndex(const PictureBuffer& picture);

constexpr int TextureClass(int texture_index) { return texture_index / 2; }

// 0 (starved) to kComplexityClassCount - 1.
int RateClass(double bits_per_pixel);

// The two classes that index the controller's tables of intra QPs: by the bits a pixel may take,
// and by how busy the picture is.
struct ComplexityClasses {
  int rateClass;
  int textureClass;
};
inline ComplexityClasses PicRC_ComplexityClasses(double bits_per_pixel, int texture_index) {
  return {RateClass(bits_per_pixel), TextureClass(texture_index)};
}

// Motion hides errors: a picture that moves more than those before it can take a higher QP.
class MotionHint {
 public:
  explicit MotionHint(PictureRate rate);

  // Takes the next P or B picture and returns its QP offset, -3..5. An offset that also steers the
  // pictures' size toward `planned_bits` is strengthened, one that steers it away is weakened.
  int PicRC_MotionHint(uint32_t motion_masking, double planned_bits);

  // The size of a coded P or B picture.
  void NoteBits(double bits);

 private:
  std::optional<int64_t> average_motion_;
  double smoothed_bits_;  // Whole bits.
};

}  // namespace jvt
