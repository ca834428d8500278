// The printout of the encoder's settings, on standard error. Every line begins with "####".
#pragma once

#include "encoder/comp_params.h"

namespace jvt {

// The banner, which names the client.
void JVTLibCompPrintParams(const compParams& params);

// The settings, in groups.
void JVTLibCompPrintParamsBody(const compParams& params);

}  // namespace jvt
