// The stretches of a pass that empty the coded picture buffer.
#pragma once

#include <optional>
#include <vector>

#include "control/multipass/cpb.h"
#include "control/multipass/mp_meta_data.h"

namespace jvt {

// From where the buffer was last close to full to the picture that is latest.
struct UnderflowSegment {
  FrameRange range;
  double worstMsecInCPB = 0;
  // Buffer control fills these: the share of the segment's bits that came too late, and the share
  // that it aims to save.
  double rawRateReduction = 0;
  double rateReduction = 0;
};

struct Underflows {
  std::vector<UnderflowSegment> segments;  // In order and apart.
  // Set when many intra pictures underflow by filling the buffer on their own, which is better
  // cured for the whole sequence: the percentage by which they should shrink.
  std::optional<double> bigIError;
};

// Finds and prints the segments of the pass that `cpb` and `frames` both hold. Each is judged as if
// those before it were mended, which rewrites the arrival times in `cpb`. `skip_count` is added to
// the frame numbers printed.
Underflows FindUnderflowSegments(CPB& cpb, const MPMetaData& frames, int skip_count);

// Whether a picture of the segment is more than five buffer lengths late.
inline bool IsSevereUnderflow(const CPB& cpb, const UnderflowSegment& segment) {
  return segment.worstMsecInCPB < -5 * cpb.sizeInMs();
}

}  // namespace jvt
