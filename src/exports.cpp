// All that the plug-in shows to its host.
#include <cstdint>

#include "component/compressor/dispatch_table.h"
#include "component/decompressor/dispatch_table.h"
#include "component/dispatch.h"
#include "host/host.h"

extern "C" {

[[gnu::visibility("default")]] int32_t JVTCompComponentDispatch(
    const lumivex::ComponentParameters* params, void* storage) {
  return static_cast<int32_t>(jvt::Dispatch(jvt::JVTCompLookupSelector, *params, storage));
}

[[gnu::visibility("default")]] int32_t JVTDecoComponentDispatch(
    const lumivex::ComponentParameters* params, void* storage) {
  return static_cast<int32_t>(jvt::Dispatch(jvt::JVTDecoLookupSelector, *params, storage));
}

// Called by the host once it has loaded the plug-in.
[[gnu::visibility("default")]] int16_t NINI_Proc() {
  jvt::Host::ComponentStartupNotice(jvt::Host::HostStartupQuery(1));
  return 0;
}
}
