// The plug-in's link to the host. The first call of either entry binds the host library, from any
// thread; until that has succeeded every call tries again and answers Result::kHostUnbound.
#pragma once

#include <cstdint>

#include "lumivex/component.h"
#include "lumivex/types.h"
#include "platform/result.h"

namespace jvt {

struct HostLink {
  using Result = jvt::Result;

  static lumivex::Status Dispatch(uint32_t selector, void* result, void* const* arguments);
};

// Has the host call `handler` with the storage and the request's parameters.
Result ComponentCallWithStorage(void* storage, const lumivex::ComponentParameters& request,
                                lumivex::ComponentHandler* handler);

}  // namespace jvt
