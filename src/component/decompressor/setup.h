// The decompressor's handlers that come before and around the frames.
#pragma once

#include <cstdint>

#include "component/avc_config.h"
#include "component/decompressor/deco_glob.h"
#include "lumivex/image_codec.h"
#include "platform/result.h"

namespace jvt {

Result JVTDecoOpen(DecoGlob* none_yet, lumivex::ComponentInstance* self);
Result JVTDecoClose(DecoGlob* glob);
Result JVTDecoGetCodecInfo(DecoGlob& glob, lumivex::CodecInfo& info);

// Tells the host the pixel format, the size of what will be drawn, and the part of it to show.
Result JVTDecoPreflight(DecoGlob& glob, lumivex::DecompressionRequest& request);

// The big-endian length that `data` begins with.
Result JVTDecoCompressedSize(DecoGlob& glob, lumivex::ImageDescription* description,
                             const uint8_t* data, int32_t bytes_there,
                             const lumivex::DataLoader* loader, int32_t& size);
Result JVTDecoIsSameDescription(DecoGlob& glob, lumivex::ImageDescription* description, bool& same);

// The new ratio takes effect with the next band that asks for new gamma tables.
Result JVTDecoGammaRatio(DecoGlob& glob, Fixed source, Fixed destination, bool& corrects);
Result JVTDecoSourceGamma(DecoGlob& glob, Fixed& gamma);

// Reads and parses the description's 'avcC' extension.
Result ReadAvcCFromDescription(lumivex::ImageDescription* description, AvcConfig& config,
                               OutputGeometry& geometry);

}  // namespace jvt
