// Asks for the samples that the macroblocks further along the row will need.
#pragma once

#include "encoder/encoder_mb_context.h"

namespace jvt {

// Their source, and what their searches would read if they moved like the current one.
void PrefetchForLaterMbs(const EncoderMbContext& mb);

}  // namespace jvt
