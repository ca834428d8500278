// What the decompressor component does with each selector.
#pragma once

#include "component/dispatch.h"

namespace jvt {

DispatchEntry JVTDecoLookupSelector(int16_t selector);

}  // namespace jvt
