// What the decompressor component does with each selector.
#pragma once

#include "component/dispatch.h"

namespace jvt {

const DispatchTable& DecompressorTable();

}  // namespace jvt
