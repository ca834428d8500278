// The start of a compression session, and the encoder that serves it.
#pragma once

#include "component/compressor/comp_glob.h"

namespace jvt {

// Ends any session before this one, with its encoder and the frames still queued.
Result JVTCompPrepareToCompressFrames(CompGlob& glob, lumivex::Session* session,
                                      lumivex::SessionOptions* options,
                                      lumivex::ImageDescription& description, void* reserved,
                                      lumivex::PnObject*& attributes);

// Opens the encoder with the settings as they are now, and describes its samples. After a failure
// there is no encoder; kParamErr if there is no session.
Result InitEncoder(CompGlob& glob);

// Gives the session's image description the encoder's parameter sets.
Result BuildDescriptionAvcC(const CompGlob& glob);

}  // namespace jvt
