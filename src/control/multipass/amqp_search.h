// Searches for the setting that gives a wanted average masked QP (AMQP). None of them encodes.
#pragma once

#include <optional>

#include "control/multipass/mp_meta_data.h"

namespace jvt {

// Below this, more bits buy nothing that can be seen.
inline constexpr int kLowestUsefulQp = 12;

// The nominal QP whose AMQP is nearest to `target`: at most 7 steps from `start`'s, and not
// lowered below kLowestUsefulQp.
int FindNominalQpThatBestMatchesTargetAmqp(const MPMetaData& frames, QpSetting start,
                                           double target);

// Where a target came from; the two differ only in how a miss is reported.
enum class AmqpOrigin { kEstimated, kInterpolated };

// The positive refLumaSad with which `nominal_qp` gives the AMQP `target`, if there is one.
std::optional<int> FindRefLumaSadForTargetAmqp(const MPMetaData& frames, int nominal_qp,
                                               double target, AmqpOrigin origin);

// The correction that raises the AMQP of `range` from `current` to `target`. Where the search finds
// none, it says so and answers with one QP step.
SegmentCorrection FindSegmentMultiplier(const MPMetaData& frames, QpSetting setting,
                                        FrameRange range, double current, double target);

}  // namespace jvt
