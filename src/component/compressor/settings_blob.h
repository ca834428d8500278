// The settings as the host stores them: an atom container with one big-endian word for each.
#pragma once

#include "component/compressor/comp_glob.h"

namespace jvt {

// Replaces the contents of the handle. Of the frame rate, only the whole frames are saved.
Result JVTCompGetSettings(CompGlob& glob, lumivex::Handle blob);

// A setting whose atom is missing keeps its value.
Result JVTCompSetSettings(CompGlob& glob, lumivex::Handle blob);

}  // namespace jvt
