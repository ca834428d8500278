// The option combinations and usage presets.
#pragma once

#include "control/options/option_draft.h"

namespace jvt {

// Applies the combinations that the list asked for, then its usage preset. Later ones overrule
// earlier ones; with few exceptions, none overrules what the list gave.
void ApplyPresets(OptionDraft& draft);

}  // namespace jvt
