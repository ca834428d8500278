// What an open encoder consists of. Its users see only encoder_library.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "control/lookahead/precompressor.h"
#include "control/multipass/multi_pass_comp.h"
#include "encoder/comp_core.h"
#include "encoder/comp_params.h"

namespace jvt {

struct InstanceComp {
  compParams params;                      // Of the pass that runs, or is to run next.
  std::optional<compParams> savedParams;  // As the first pass found them, before the fast options.
  std::unique_ptr<MultiPassComp> multiPass;  // Null for a single pass.

  // Of the latest pass that coded; null if it could not be begun.
  std::unique_ptr<CompCore> core;
  // Null while no such pass runs. It holds frames of the core's, so it is destroyed first.
  std::unique_ptr<Precompressor> precompressor;

  uint32_t framesTaken = 0;  // In this pass.
  CompFrameResult frameResult;
};

// Replaces the core and the look-ahead by new ones. `params` equal the instance's, and take the
// core's write-backs. May throw std::bad_alloc.
Result StartCodingPass(InstanceComp& instance, compParams& params);

}  // namespace jvt
