// The parameter sets and the SEI that describe the stream of one encoding job.
#pragma once

#include <cstdint>

#include "core/parameter_sets.h"
#include "encoder/comp_params.h"

namespace jvt {

// The HRD that the encoder writes keeps its fields at these widths, so a value beyond them cannot
// be stated. initial_cpb_removal_delay counts ticks of the 90 kHz clock (H.264 C.1.1) in
// kInitialCpbRemovalDelayBits bits of the buffering-period SEI (D.1.1); cpb_size_value_minus1 is
// ue(v) of 0 to 2^32 - 2, and cpb_size_scale is u(4) (E.2.2).
inline constexpr double kHrdClockHz = 90000;
inline constexpr int kInitialCpbRemovalDelayBits = 24;
inline constexpr uint32_t kMaxInitialCpbRemovalDelay =
    (uint32_t{1} << kInitialCpbRemovalDelayBits) - 1;
inline constexpr uint32_t kMaxCpbSizeValueMinus1 = UINT32_MAX - 1;
inline constexpr uint32_t kMaxCpbSizeScale = 15;

// The encoder writes the record that the decoder parses.
using BufferingPeriodSei = SeiBufferingPeriod;

struct StreamParameters {
  SeqParamSet sps;
  PicParamSet pps;
  BufferingPeriodSei bufferingPeriodSei;
};

// `sub_frames`: the picture is a conferencing composite, whose slices steer the deblocking filter.
StreamParameters MakeStreamParameters(const compParams& params, bool sub_frames);

}  // namespace jvt
