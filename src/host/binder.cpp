/*
 * Finds the host library on demand and forwards calls through atomic function slots. Both entries
 * run HostBindHook first, which binds under a lock unless that is done, and then call whatever
 * their slot holds: the host's routine or a placeholder that reports failure.
 */
#include "host/binder.h"

#include <atomic>
#include <mutex>

#include "host/host_library.h"
#include "lumivex/dispatcher.h"
#include "lumivex/routines.h"
#include "platform/module.h"

namespace jvt {
namespace {

template <typename Answer, typename... Arguments>
Answer HostBindUnboundRoutine(Arguments... /*arguments*/) {
  // The slots start with this placeholder, so callers need no test for null.
  return static_cast<Answer>(Result::kHostUnbound);
}

template <typename Function>
using Slot = std::atomic<Function*>;

// Written under `lock`. The slots are read without it, also while another thread binds.
struct Binding {
  std::mutex lock;
  Module HostModule;
  std::atomic<bool> bound = false;
  Slot<decltype(_CallComponentFunctionWithStorage)> HostCallWithStorageSlot{HostBindUnboundRoutine};
  Slot<decltype(_CallComponent)> HostCallSlot{HostBindUnboundRoutine};
  Slot<decltype(theLumivexDispatcher)> HostDispatcherSlot{HostBindUnboundRoutine};
};
constinit Binding binding;

template <typename Function>
Result Resolve(const char* name, Slot<Function>& slot) {
  Function* entry = binding.HostModule.Find<Function>(name);
  if (entry == nullptr) return Result::kMissingExport;
  slot = entry;
  return Result::kOk;
}

Result HostResolveExports() {
  JVT_TRY(Resolve("_CallComponentFunctionWithStorage", binding.HostCallWithStorageSlot));
  JVT_TRY(Resolve("_CallComponent", binding.HostCallSlot));
  JVT_TRY(Resolve("theLumivexDispatcher", binding.HostDispatcherSlot));
  // Set last, so a thread that reads true without the lock finds all three slots filled.
  // HostBindingCheck runs after it, since a call back through HostLink would otherwise try to lock
  // the mutex again.
  binding.bound = true;
  return Result::kOk;
}

Result HostBind() {
  const std::lock_guard lock(binding.lock);
  // Another thread may have bound while this one waited for the lock.
  if (binding.bound) return Result::kOk;
  // A library kept from an attempt that lacked an export is searched again, not loaded again.
  const bool loads_now = !binding.HostModule;
  if (loads_now) binding.HostModule = HostLoadLibrary(lumivex::kLibraryName);
  if (!binding.HostModule) return Result::kHostUnbound;
  JVT_TRY(HostResolveExports());

  // The entries outlive the reference: Module::Load keeps the library mapped.
  if (lumivex::Routines<HostLink>::HostBindingCheck() && loads_now) binding.HostModule.Release();
  return Result::kOk;
}

// A failure needs no report: the slots still hold the unbound routine.
void HostBindHook() {
  if (!binding.bound) (void)CatchOutOfMemory(HostBind);
}

}  // namespace

lumivex::Status HostLink::Dispatch(uint32_t selector, void* result, void* const* arguments) {
  HostBindHook();
  return binding.HostDispatcherSlot.load()(selector, result, arguments);
}

Result ComponentCallWithStorage(void* storage, const lumivex::ComponentParameters& request,
                                lumivex::ComponentHandler* handler) {
  HostBindHook();
  return Result{binding.HostCallWithStorageSlot.load()(storage, &request, handler)};
}

}  // namespace jvt
