// The final motion of a decoded inter macroblock (H.264 8.4.1).
#pragma once

#include "core/mb_context.h"

namespace jvt {

// Turns the vector differences in the context's predInfo into vectors, derives skipped and direct
// partitions and names the pictures referred to. A direct macroblock that moves as a whole ends up
// as one 16x16 record.
void DeriveMbMotion(const MbContext& context);

}  // namespace jvt
