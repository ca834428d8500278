// The requests round the frames of each pass. Multi-pass work runs: a pass that counts the frames
// (unless the settings hold their number), the encoder's analysis passes, and the output pass.
#pragma once

#include <cstdint>

#include "component/compressor/comp_glob.h"

namespace jvt {

// With kPassEmitsFrames in `mode`, the pass puts out what the one before has stored. kParamErr if
// that one coded nothing, or if multi-pass work has no storage.
Result JVTCompBeginPass(CompGlob& glob, uint32_t mode, uint32_t flags,
                        lumivex::MultiPassStorage* storage);

// Flushes the encoder and empties the queue. kFailed if pictures remain that do not come out.
Result JVTCompEndPass(CompGlob& glob);

// Answers the mode flags of the next pass. After a failure neither output is written.
Result JVTCompProcessBetweenPasses(CompGlob& glob, lumivex::MultiPassStorage* storage, bool& done,
                                   uint32_t& next_mode);

// The share of the remaining work that the next pass is.
float ComputeProgressRatio(const ProgressStatus& status);

}  // namespace jvt
