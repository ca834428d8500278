// Visual masking: busy pictures hide coding errors and can take a higher QP than calm ones.
#pragma once

namespace jvt {

enum class MaskMode {
  kNormal,
  kAlternate,  // Steeper and wider; for sequences whose busy parts overrun the buffer badly.
};

// The QP (0..51) of a frame of the given masking strength. A frame as strong as `ref_luma_sad` gets
// `qp` itself, and so does every frame when `ref_luma_sad` is not positive (masking is off).
int ComputeMaskedQp(int qp, int ref_luma_sad, int masking_strength,
                    MaskMode mode = MaskMode::kNormal);

// The form of MaskMode::kAlternate.
int ComputeMaskedQpAlternate(int qp, int ref_luma_sad, int masking_strength);

}  // namespace jvt
