// Atom containers; lumivex/types.h gives their layout.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lumivex/types.h"

namespace lumivex {

// The bytes of one atom, which are also those of a container that holds only it.
std::vector<uint8_t> EncodeAtom(Code type, int32_t id, std::span<const uint8_t> data);

}  // namespace lumivex
