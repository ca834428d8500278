// The parameter sets and the SEI that describe the stream of one encoding job.
#pragma once

#include "core/parameter_sets.h"
#include "encoder/comp_params.h"

namespace jvt {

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
