// The first guess at the QPs, from the pre-pass.
#pragma once

#include "control/multipass/mp_meta_data.h"
#include "encoder/comp_params.h"

namespace jvt {

// The setting for the first analysis pass. It comes from the QPs that a rate controller chose in
// the pre-pass; without one, from the look-ahead's measurements and the bits per pixel.
QpSetting ProcessPrePass(const compParams& params, const MPMetaData& frames, bool masking_on);

}  // namespace jvt
