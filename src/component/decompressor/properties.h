// The decompressor's properties and frame options.
#pragma once

#include <cstdint>

#include "component/component_record.h"
#include "host/host.h"
#include "platform/result.h"

namespace jvt {

inline constexpr Code kDecoUsageId = FourCC("usag");

// Answers a question about any stream. On entry `value` holds the address of an 'avcC' record and
// `size` is that record's size; the answer is written over the address. `value` has room for both.
Result JVTDecoGetComponentProperty(ComponentRecord* storage, Code property_class, Code id,
                                   uint32_t size, void* value, uint32_t* size_used);
Result JVTDecoGetComponentPropertyInfo(ComponentRecord* storage, Code property_class, Code id,
                                       Code* type, uint32_t* size, uint32_t* flags);

Result JVTDecoCreateFrameOptions(ComponentRecord* storage, void*& object);
Result JVTDecoExtendedFrameOptionsGetPropertyInfo(ComponentRecord* storage, const void* object,
                                                  Code property_class, Code id, Code* type,
                                                  uint32_t* size, uint32_t* flags);
Result JVTDecoExtendedFrameOptionsGetProperty(ComponentRecord* storage, const void* object,
                                              Code property_class, Code id, uint32_t size,
                                              void* value, uint32_t* size_used);
Result JVTDecoExtendedFrameOptionsSetProperty(ComponentRecord* storage, void* object,
                                              Code property_class, Code id, uint32_t size,
                                              const void* value);

}  // namespace jvt
