// The dispatcher, and the routines that concern the host as a whole.
#include "lumivex/dispatcher.h"

#include <atomic>
#include <new>
#include <stdexcept>

#include "object.h"
#include "service.h"

namespace lumivex {
namespace {

std::atomic<uint32_t> doomed_selector = kAnyRoutine;
std::atomic<int> calls_until_failure = 0;

// Arms one failure: with n = 3, two matching calls pass and the third fails; n = 0 disarms. The
// result tells whether an earlier failure was still waiting. The count is zeroed before the
// selector changes and set after it, so the old count is not applied to the new selector.
bool HostFailCall(uint32_t selector, int n) {
  const bool pending = calls_until_failure.exchange(0) > 0;
  doomed_selector = selector;
  calls_until_failure = n;
  return pending;
}

bool IsDoomed(const Service& service) {
  if (calls_until_failure <= 0) return false;
  // These calls do not use up the count, even when any routine may be picked.
  if (!service.canFail || service.selector >> 16 == kClientGroup) return false;
  if (doomed_selector != kAnyRoutine && doomed_selector != service.selector) return false;
  return --calls_until_failure == 0;
}

// The counters are loaded one after another, so the figures form a consistent snapshot only while
// no other thread makes or frees objects.
Census HostCensus() {
  return {tally.instances,     tally.blocks,       tally.handles, tally.sourceFrames,
          tally.encodedFrames, tally.otherObjects, tally.locks};
}

// The host keeps nothing for each plug-in that binds to it.
bool HostBindingCheck() { return true; }

std::span<const Service> HostServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::HostBindingCheck, HostBindingCheck>(),
      Serve<Lumivex::HostCensus, HostCensus>(),
      Serve<Lumivex::HostFailCall, HostFailCall>(),
  };
  return kServices;
}

// A plain search: there are a hundred routines, and a few dozen calls for each frame.
const Service* FindService(uint32_t selector) {
  for (const auto services :
       {MemoryServices, SessionServices, PixelBufferServices, OptionsServices, ComponentServices,
        ConversionServices, BaseTypeServices, MultiPassStorageServices, ImageDescriptionServices,
        AtomServices, PreferenceServices, PlugInServices, HostServices}) {
    for (const Service& service : services()) {
      if (service.selector == selector) return &service;
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace lumivex

lumivex::Status theLumivexDispatcher(uint32_t selector, void* result, void* const* arguments) {
  using lumivex::Status;
  const lumivex::Service* service = lumivex::FindService(selector);
  if (service == nullptr) return Status::kUnimplemented;
  // The routine is not run at all in this case, so `result` stays as the caller left it.
  if (lumivex::IsDoomed(*service)) return Status::kOutOfMemory;
  try {
    service->run(result, arguments);
    return Status::kOk;
  } catch (const std::bad_alloc&) {
    // Routines here allocate without checking and rely on this catch. An absurd size, as in
    // HandleSetSize, makes the vector throw length_error instead, which is reported in the same
    // way.
    return Status::kOutOfMemory;
  } catch (const std::length_error&) {
    return Status::kOutOfMemory;
  }
}
