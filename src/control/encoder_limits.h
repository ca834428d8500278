// What the encoder can be asked for. The library front checks this first when it opens, so the code
// behind it may rely on these bounds.
#pragma once

#include "encoder/comp_params.h"
#include "platform/result.h"

namespace jvt {

// Prints the reason and returns kParamErr for a size, cropping, slice count, number of B pictures,
// look-ahead, deblocking setting, search range or thread count that the encoder cannot honour, and
// for HRD values that their fields in the stream cannot hold.
// An odd width or height passes: the stream declares the next even size, the host keeps the true
// one.
Result CheckEncoderLimits(const compParams& params);

}  // namespace jvt
