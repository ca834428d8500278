// What the compressor component does with each selector.
#pragma once

#include "component/dispatch.h"

namespace jvt {

DispatchEntry JVTCompLookupSelector(int16_t selector);

}  // namespace jvt
