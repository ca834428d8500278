// The host's routines as the plug-in calls them, `Host::HandleDispose(handle)`, and owners for what
// they hand out. lumivex/routines.h declares and describes them; here a Status is a Result.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "host/binder.h"
#include "lumivex/component.h"
#include "lumivex/out.h"
#include "lumivex/routines.h"
#include "lumivex/types.h"
#include "platform/result.h"

namespace jvt {

using Host = lumivex::Routines<HostLink>;

using lumivex::Code;
using lumivex::Fixed;
using lumivex::FourCC;
using lumivex::Out;

// Holds a pointer of the host's and gives it back through `kRoutine`.
template <const auto& kRoutine>
struct HostDeleter {
  template <typename T>
  void operator()(T* pointer) const {
    kRoutine(pointer);
  }
};
template <typename T, const auto& kRoutine>
using HostOwned = std::unique_ptr<T, HostDeleter<kRoutine>>;

using HostAtomContainer = HostOwned<lumivex::HandleRecord, Host::AtomContainerDispose>;
using HostBlock = HostOwned<uint8_t, Host::MemoryBlockDispose>;
using HostHandle = HostOwned<lumivex::HandleRecord, Host::HandleDispose>;
using HostInstance = HostOwned<lumivex::ComponentInstance, Host::ComponentInstanceClose>;
using HostObject = HostOwned<lumivex::PnObject, Host::PnObjectRelease>;

// Null when memory is short.
inline HostBlock NewHostBlock(size_t size) {
  return HostBlock(static_cast<uint8_t*>(Host::MemoryBlockNew(size)));
}

// Locks the handle; its bytes stay where they are until it is disposed of.
inline std::span<const uint8_t> LockBytes(const HostHandle& handle) {
  Host::HandleLock(handle.get());
  return {handle->bytes, Host::HandleGetSize(handle.get(), nullptr)};
}

inline Result ComponentSendSetTarget(lumivex::ComponentInstance* instance,
                                     lumivex::ComponentInstance* target) {
  const lumivex::ComponentParameters request = lumivex::request::kTarget(target);
  return Host::ComponentSendRequest(instance, &request);
}

// 1, 0 or a failure.
inline int32_t ComponentSendCanDo(lumivex::ComponentInstance* instance, int16_t selector) {
  const lumivex::ComponentParameters request = lumivex::request::kCanDo(selector);
  return static_cast<int32_t>(Host::ComponentSendRequest(instance, &request));
}

}  // namespace jvt
