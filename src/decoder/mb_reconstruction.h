// Writes the samples of a parsed macroblock, whose QP and motion are final, into the picture.
#pragma once

#include "core/mb_context.h"
#include "mc/inter_prediction.h"

namespace jvt {

// Returns whether there was a luma residual, of which the loop filter must then be told.
bool ReconCodedInterMb(const MbContext& context, MbResidualBuffer& residual);

inline void ReconSkippedMb(const MbContext& context) { ReconInterMb(context, nullptr, nullptr); }

void ReconPcmMb(const MbContext& context);

// Intra 4x4 or Intra 16x16. Also leaves the macroblock's intra modes for its neighbours.
void ReconIntraMb(const MbContext& context, MbResidualBuffer& residual);

}  // namespace jvt
