// Rules that spare a macroblock whole families of trials, from how its neighbours in the slice
// moved and were coded.
#pragma once

#include "encoder/encoder_mb_context.h"
#include "encoder/rd_cost.h"

namespace jvt {

// False if an inter neighbour moves alike and is matched about as well.
bool IntraNeededByNeighbours(const EncoderMbContext& mb);

// The same, but true for a macroblock with a flat quadrant, where banding would show.
bool IntraNeededByNeighboursAndStats(const EncoderMbContext& mb);

enum class SkipVerdict {
  kOpen,
  kAccepted,   // A skipped neighbour has the same motion, and a like cost and texture.
  kTooCostly,  // The distortion is more than twice that of any neighbour.
};

SkipVerdict AcceptSkipEarly(const EncoderMbContext& mb, const RdCost& skip_cost);

}  // namespace jvt
