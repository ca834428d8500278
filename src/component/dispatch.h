// From a request's selector to its handler.
//
// A component's table is built at compile time:
//
//   constexpr auto kNegative = Entries<-13, -1>(Action::kNotImplemented,
//                                               {Handles<request::kOpen, JVTCompOpen>(), ...});
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "component/component_record.h"
#include "component/handler_thunk.h"
#include "lumivex/component.h"
#include "platform/result.h"

namespace jvt {

enum class Action : uint8_t { kDelegate, kNotImplemented, kSucceed, kCall };

struct DispatchEntry {
  Action action = Action::kDelegate;
  lumivex::ComponentHandler* handler = nullptr;  // For kCall.
  uint32_t procinfo = 0;                         // The handler's signature; see Procinfo.
};

struct DispatchTable {
  std::span<const DispatchEntry> negative;  // The selectors -N to -1.
  // Range r begins at the selector 256 * r.
  std::span<const std::span<const DispatchEntry>> ranges;
};

struct Listing {
  int16_t selector;
  DispatchEntry entry;
};

// `kHandler` answers `kRequest`; handler_thunk.h says what it may look like.
template <const auto& kRequest, auto kHandler>
constexpr Listing Handles() {
  return {kRequest.kSelector, {Action::kCall, Thunk<kRequest, kHandler>, Procinfo(kRequest)}};
}

// The entries of the selectors kFirst to kLast: those listed, and `otherwise` for the rest.
template <int kFirst, int kLast>
consteval auto Entries(Action otherwise, std::initializer_list<Listing> listings) {
  std::array<DispatchEntry, kLast - kFirst + 1> entries;
  entries.fill({otherwise});
  for (const Listing& listing : listings) entries.at(listing.selector - kFirst) = listing.entry;
  return entries;
}

// A selector that the table does not cover is delegated.
DispatchEntry LookupSelector(const DispatchTable& table, int16_t selector);

// A component's own lookup of its table.
using SelectorLookup = DispatchEntry(int16_t selector);

// `storage` is null before the instance is open; there is no delegate then, and the host answers.
Result Dispatch(SelectorLookup& lookup, const lumivex::ComponentParameters& request, void* storage);

// 1 if the component handles the selector itself, else its delegate's answer, else 0.
int32_t CanDo(SelectorLookup& lookup, const ComponentRecord* record, int16_t selector);

}  // namespace jvt
