// The help of the encoder's command-line tool.
#pragma once

#include "encoder/comp_params.h"

namespace jvt {

// Prints the command line, every option with its key and default (and its value in `current`, where
// that differs), and an example of each usage, on standard output.
void PrintUsageText(const compParams& current);

}  // namespace jvt
