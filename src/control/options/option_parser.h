// Reads encoder options with numeric keys, such as "-20 200000 352 288 -74 -101 s".
#pragma once

#include <span>
#include <string>

#include "encoder/comp_params.h"
#include "platform/result.h"

namespace jvt {

// Which arguments that are no keys are read, in this order; keys may stand before, between and
// after them.
enum class ParserMode {
  kLibrary,  // WIDTH HEIGHT.
  kTool,     // IN OUT WIDTH HEIGHT [FRAMES]. The first argument is the program's name, and a
             // failure prints the usage text.
};

// Writes the options over `params`, lets the presets that they name fill in the rest, and checks
// the whole. Returns kParamErr, mostly with a message on standard error, for an argument too many,
// a missing value or size, or options that contradict each other; `params` is then half filled.
Result ParseEncoderOptions(ParserMode mode, std::span<const std::string> arguments,
                           compParams& params);

}  // namespace jvt
