/*
 * Finds the entry for a selector and acts on it. Dispatch runs the handler, succeeds, refuses or
 * passes the request to the delegate, while CanDo only reports. Both go through the component's
 * own lookup.
 */
#include "component/dispatch.h"

#include "host/host.h"

namespace jvt {

DispatchEntry LookupSelector(const DispatchTable& table, int16_t selector) {
  if (selector < 0) {
    // With 12 entries, -1 gives index 11 and -12 gives 0; -13 gives -1 and is delegated.
    const ptrdiff_t index = selector + std::ssize(table.negative);
    return index >= 0 ? table.negative[index] : DispatchEntry{};
  }
  // 0x203 becomes range 2, index 3.
  const size_t range = selector >> 8;
  const size_t index = selector & 0xFF;
  if (range >= table.ranges.size() || index >= table.ranges[range].size()) return {};
  return table.ranges[range][index];
}

Result Dispatch(SelectorLookup& lookup, const lumivex::ComponentParameters& request,
                void* storage) {
  const DispatchEntry entry = lookup(request.what);
  if (entry.action == Action::kDelegate) {
    const auto* record = static_cast<const ComponentRecord*>(storage);
    return Host::ComponentPassToDelegate(&request,
                                         record != nullptr ? record->delegate.get() : nullptr);
  }
  // Must precede the procinfo test, as entries that merely succeed have a procinfo of 0.
  if (entry.action == Action::kSucceed) return Result::kOk;
  if (entry.action == Action::kNotImplemented || entry.procinfo == 0) return Result::kUnimplemented;
  return ComponentCallWithStorage(storage, request, entry.handler);
}

int32_t CanDo(SelectorLookup& lookup, const ComponentRecord* record, int16_t selector) {
  const Action action = lookup(selector).action;
  if (action == Action::kCall || action == Action::kSucceed) return 1;
  if (record == nullptr || !record->delegate) return 0;
  return ComponentSendCanDo(record->delegate.get(), selector);
}

}  // namespace jvt
