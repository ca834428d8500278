// The compressor's handlers that do not encode: open, close, information, properties and options.
#pragma once

#include <cstdint>

#include "component/compressor/comp_glob.h"
#include "lumivex/image_codec.h"

namespace jvt {

// Has to come first, as it makes the CompGlob that the other handlers work on. If that fails, the
// result is kOutOfMemory.
Result JVTCompOpen(CompGlob* none_yet, lumivex::ComponentInstance* self);
// Disposes of the record, so `glob` must not be used afterwards.
Result JVTCompClose(CompGlob* glob);

Result JVTCompGetCodecInfo(CompGlob& glob, lumivex::CodecInfo* info);
// Works from `bounds` and `depth` alone; the instance, the source and the quality have no
// influence.
Result JVTCompMaxCompressedSize(CompGlob* glob, lumivex::PixelBuffer* source,
                                const lumivex::Rect& bounds, int16_t depth, uint32_t quality,
                                int32_t& size);

// Every property is one 32-bit word. Those that configure the encoder count until it is made.
Result JVTCompSetComponentProperty(CompGlob& glob, Code property_class, Code id, uint32_t size,
                                   const void* value);
// Most properties that can be set cannot be read back and give kPropertyNotSupported; the profile
// can.
Result JVTCompGetComponentProperty(CompGlob& glob, Code property_class, Code id, uint32_t size,
                                   void* value, uint32_t* size_used);
// Needs no instance, since the answer depends on class and id alone.
Result JVTCompGetComponentPropertyInfo(CompGlob* glob, Code property_class, Code id, Code* type,
                                       uint32_t* size, uint32_t* flags);

// Hands the new options back through `object`, for use with the three handlers below.
Result JVTCompCreateFrameOptions(CompGlob* glob, void*& object);
Result JVTCompExtendedFrameOptionsGetPropertyInfo(CompGlob* glob, const void* object,
                                                  Code property_class, Code id, Code* type,
                                                  uint32_t* size, uint32_t* flags);
Result JVTCompExtendedFrameOptionsGetProperty(CompGlob* glob, const void* object,
                                              Code property_class, Code id, uint32_t size,
                                              void* value, uint32_t* size_used);
// The change goes to `object`, not to the compressor's settings, so it concerns just the frames
// encoded with these options.
Result JVTCompExtendedFrameOptionsSetProperty(CompGlob* glob, void* object, Code property_class,
                                              Code id, uint32_t size, const void* value);

}  // namespace jvt
