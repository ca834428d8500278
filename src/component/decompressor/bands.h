// The way of one frame through the decompressor: begin band, usually decode band, then draw band
// and end band. Several frames may be under way at once. A draw takes the next picture in output
// order, whichever band it came with, so the host draws only when a picture is due.
#pragma once

#include "component/decompressor/deco_glob.h"
#include "lumivex/image_codec.h"
#include "platform/result.h"

namespace jvt {

Result JVTDecoInitialize(DecoGlob& glob, lumivex::SubcodecInfo& info);

// Opens the decoder at the first band, and reports the frame's type. kParamErr for a description
// of another picture size than the decoder's. A band that fails here is neither decoded nor drawn.
Result JVTDecoBeginBand(DecoGlob& glob, lumivex::DecompressionRequest& request,
                        lumivex::Band& band);

// These two answer kOk whatever happens: a sample that cannot be decoded yields no picture.
Result JVTDecoDecodeBand(DecoGlob& glob, lumivex::Band& band);
Result JVTDecoDrawBand(DecoGlob& glob, lumivex::Band& band);

// Discards the next picture if the band was decoded and not drawn.
Result JVTDecoEndBand(DecoGlob& glob, lumivex::Band& band);

}  // namespace jvt
