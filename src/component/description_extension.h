// Extensions of the host's image descriptions.
#pragma once

#include <cstdint>
#include <span>

#include "lumivex/types.h"
#include "platform/result.h"

namespace jvt {

// Makes `bytes` the description's extension of this type. One that already holds them is left
// untouched, so the host sees no change of description.
Result ReplaceDescriptionExtension(std::span<const uint8_t> bytes, lumivex::Code type,
                                   lumivex::ImageDescription* description);

}  // namespace jvt
