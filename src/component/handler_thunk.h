// Fits a plain C++ function to the form in which the host calls handlers.
//
// A handler answers a Result or an int32_t. It takes the instance record and then the request's
// parameters, with their very types, but:
//   - it leaves out trailing parameters that it does not use;
//   - it takes by reference any pointer that must not be null, the record included; null is then
//     answered with kParamErr;
//   - it may throw std::bad_alloc, which is answered with kOutOfMemory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "component/component_record.h"
#include "lumivex/component.h"
#include "platform/result.h"

namespace jvt {

// A handler's signature as the host's tables have it: from bit 4 up, two bits each for the result,
// the storage and every parameter: 1 for one byte, 2 for two, 3 for a word or a pointer.
template <int16_t kSelector, typename... Parameters>
constexpr uint32_t Procinfo(lumivex::Request<kSelector, Parameters...> /*request*/) {
  uint32_t procinfo = 0;
  int shift = 4;
  // NOLINTNEXTLINE(bugprone-sizeof-expression): the size of a pointer is meant.
  for (const size_t size : {sizeof(int32_t), sizeof(void*), sizeof(Parameters)...}) {
    procinfo |= (size < 3 ? size : 3) << shift;
    shift += 2;
  }
  return procinfo;
}

namespace thunk {

// The type in which a handler's parameter travels.
template <typename Parameter>
using Sent = std::conditional_t<std::is_reference_v<Parameter>, std::remove_reference_t<Parameter>*,
                                Parameter>;

template <typename Parameter>
bool IsMissing(Sent<Parameter> value) {
  if constexpr (std::is_reference_v<Parameter>) return value == nullptr;
  return false;
}

template <typename Parameter>
Parameter Received(Sent<Parameter> value) {
  if constexpr (std::is_reference_v<Parameter>) {
    return *value;
  } else {
    return value;
  }
}

template <typename Answer, typename... Parameters>
Result CallUnlessMissing(Answer (*handler)(Parameters...), Sent<Parameters>... values) {
  if ((IsMissing<Parameters>(values) || ...)) return Result::kParamErr;
  return CatchOutOfMemory([&] { return Result{handler(Received<Parameters>(values)...)}; });
}

template <int16_t kSelector, typename... Declared, typename Answer, typename Record,
          typename... Taken>
Result Unpack(lumivex::Request<kSelector, Declared...> /*request*/,
              Answer (*handler)(Record, Taken...), void* storage,
              [[maybe_unused]] const lumivex::Parameter* parameters) {
  const auto record = static_cast<Sent<Record>>(static_cast<ComponentRecord*>(storage));
  return [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
    static_assert(
        (std::is_same_v<Sent<Taken>, std::tuple_element_t<kIndex, std::tuple<Declared...>>> && ...),
        "The handler does not fit its request");
    return CallUnlessMissing(handler, record, parameters[kIndex].template As<Sent<Taken>>()...);
  }
  (std::index_sequence_for<Taken...>{});
}

}  // namespace thunk

template <const auto& kRequest, auto kHandler>
int32_t Thunk(void* storage, const lumivex::Parameter* parameters) {
  return static_cast<int32_t>(thunk::Unpack(kRequest, kHandler, storage, parameters));
}

}  // namespace jvt
