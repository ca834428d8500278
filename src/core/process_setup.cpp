#include "core/process_setup.h"

#include "core/coeff_levels.h"
#include "platform/aligned_memory.h"

namespace jvt {

// Constant-initialised, so it is null, not garbage, before the dynamic initialisation below.
ClearBlocksRoutine clearCoefficientBlocks = nullptr;

void ProcessSetup() {
  cacheAlignment = kCacheAlignment;
  clearCoefficientBlocks = ClearCoefficientBlocks;
}

namespace {

// Runs when the library is loaded, as part of the runtime's static initialisation.
[[maybe_unused]] const bool kProcessSetUp = (ProcessSetup(), true);

}  // namespace
}  // namespace jvt
