// One slice of the current picture: its header and its macroblock loop.
#pragma once

#include "encoder/comp_core.h"

namespace jvt {

// Codes the job's macroblocks into its buffer and reconstructs them into the picture. Of the core
// it writes only what belongs to those macroblocks, and the picture's running bit count.
Result EncodeSlice(CompCore& core, SliceEncoderContext& context, SliceJob& job);

}  // namespace jvt
