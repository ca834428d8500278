// The parameter sets and the SEI that describe the stream of one encoding job.
#pragma once

#include "core/parameter_sets.h"
#include "encoder/comp_params.h"

namespace jvt {

struct StreamParameters {
  SeqParamSet sps;
  PicParamSet pps;
  SeiBufferingPeriod bufferingPeriodSei;
};

// `sub_frames`: the picture is a conferencing composite, whose slices steer the deblocking filter.
StreamParameters MakeStreamParameters(const compParams& params, bool sub_frames);

}  // namespace jvt
