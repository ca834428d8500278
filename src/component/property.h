// What the property handlers of both components share.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/host.h"
#include "platform/result.h"

namespace jvt {

inline constexpr Code kH264PropertyClass = FourCC("h264");

struct PropertyInfo {
  Code type;
  uint32_t size;
  uint32_t flags;
};

// Answers a property-information request, each of whose outputs may be null.
inline Result ReportPropertyInfo(const PropertyInfo& info, Code* type, uint32_t* size,
                                 uint32_t* flags) {
  if (type != nullptr) *type = info.type;
  if (size != nullptr) *size = info.size;
  if (flags != nullptr) *flags = info.flags;
  return Result::kOk;
}

// Answers a get request whose value has room for `size` bytes. Either output may be null.
template <typename T>
Result ReportProperty(const T& property, uint32_t size, void* value, uint32_t* size_used) {
  if (value != nullptr) {
    if (size < sizeof property) return Result::kBadValueSize;
    std::memcpy(value, &property, sizeof property);
  }
  if (size_used != nullptr) *size_used = sizeof property;
  return Result::kOk;
}

}  // namespace jvt
