// What the compressor component does with each selector.
#pragma once

#include "component/dispatch.h"

namespace jvt {

const DispatchTable& CompressorTable();

}  // namespace jvt
