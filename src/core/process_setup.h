// The one piece of work that runs when the library is loaded, and the values that it sets.
#pragma once

#include <cstdint>

namespace jvt {

// Zeroes `count` blocks of sixteen coefficients.
using ClearBlocksRoutine = void (*)(int16_t* blocks, int count);

// The routine through which the residual code clears its coefficient blocks. Written once, by
// ProcessSetup during the runtime's static initialisation, before any other routine of the library
// can run; only read afterwards, so any thread may read it without a lock.
extern ClearBlocksRoutine clearCoefficientBlocks;

// Sets the process-wide values: this routine, and cacheAlignment to kCacheAlignment. It starts no
// thread and makes no codec record and no host call.
void ProcessSetup();

}  // namespace jvt
