// The extended frame options of both components: the conferencing client's two lists of slices, and
// one number whose meaning is the component's.
#pragma once

#include <array>
#include <cstdint>

#include "component/component_record.h"
#include "component/property.h"
#include "encoder/comp_params.h"
#include "host/host.h"
#include "platform/result.h"

namespace jvt {

// Slices that a decompressor refreshed, or that the far end of a compressor received.
inline constexpr Code kRefreshedSlicesId = FourCC("fmbs");
inline constexpr Code kSkippedSlicesId = FourCC("fmss");

// Each number is a slice's first_mb_in_slice.
struct SliceNumbers {
  uint32_t count;
  std::array<uint16_t, kMaxNumSlicesForPalaver> numbers;
};

struct ExtendedFrameOptions {
  SliceNumbers refreshed;
  SliceNumbers skipped;
  uint32_t number;
};
static_assert(sizeof(ExtendedFrameOptions) == 44);

// Where one component's options differ from the other's.
struct FrameOptionsKind {
  const char* prefix;  // Of the handlers' names in diagnostics.
  Code numberId;
  Code numberType;
  uint32_t numberSize;  // 2 or 4.
  uint32_t maxNumber;
};

Result CreateFrameOptions(ComponentRecord* storage, void*& object);
Result JVTDisposeFrameOptions(ComponentRecord* storage, void* object);
Result JVTCopyFrameOptions(ComponentRecord* storage, const void* from, void* to);

Result GetFrameOptionInfo(const FrameOptionsKind& kind, Code property_class, Code id, Code* type,
                          uint32_t* size, uint32_t* flags);

// The value must have room for the whole property, however short a list is. A null object gives
// 0 bytes.
Result GetFrameOption(const FrameOptionsKind& kind, const void* object, Code property_class,
                      Code id, uint32_t size, void* value, uint32_t* size_used);

// A list may be shorter than its property; the number may not.
Result SetFrameOption(const FrameOptionsKind& kind, void* object, Code property_class, Code id,
                      uint32_t size, const void* value);

}  // namespace jvt
