// Encoder options written as one string, as the usage presets have them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "encoder/comp_params.h"
#include "platform/result.h"

namespace jvt {

// Splits at blanks into at most 64 tokens. A run of more than 32 characters goes on in the next.
std::vector<std::string> SplitOptionString(std::string_view options);

Result ApplyOptionString(std::string_view options, compParams& params);

}  // namespace jvt
