// Handles, for the parts of the host that are built on them.
#pragma once

#include <cstdint>
#include <span>

#include "lumivex/types.h"

namespace lumivex {

Handle NewHandle(std::span<const uint8_t> bytes);
void HandleDispose(Handle handle);

// Empty for a null handle.
std::span<const uint8_t> BytesOf(Handle handle);

// Fails for a null or locked handle.
Status InsertIntoHandle(Handle handle, size_t offset, std::span<const uint8_t> bytes);

inline std::span<const uint8_t> AsBytes(const void* data, size_t size) {
  return {static_cast<const uint8_t*>(data), size};
}

}  // namespace lumivex
