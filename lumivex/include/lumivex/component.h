// How a request reaches a component, and the requests that every component knows.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "lumivex/types.h"

namespace lumivex {

// One parameter of a request; the request's declaration says which member holds it.
union Parameter {
  const void* pointer;
  int64_t number;

  template <typename T>
  static Parameter From(T value) {
    if constexpr (std::is_pointer_v<T>) {
      return {.pointer = value};
    } else {
      return {.number = static_cast<int64_t>(value)};
    }
  }

  template <typename T>
  T As() const {
    if constexpr (std::is_pointer_v<T>) {
      return static_cast<T>(const_cast<void*>(pointer));
    } else {
      return static_cast<T>(number);
    }
  }
};

struct ComponentParameters {
  uint8_t flags;
  uint8_t paramSize;  // Four for each parameter.
  int16_t what;       // The selector.
  std::array<Parameter, 6> parameters;
};

// What a component exports. `storage` is the instance's record, null until the component sets it.
using ComponentEntry = int32_t(const ComponentParameters* request, void* storage);
// What a component has the host call with its storage and a request's parameters.
using ComponentHandler = int32_t(void* storage, const Parameter* parameters);

// Declares a request: its selector and the types of its parameters. Senders and handlers are both
// checked against it. Calling it builds the request block.
template <int16_t kWhat, typename... Parameters>
struct Request {
  static constexpr int16_t kSelector = kWhat;

  ComponentParameters operator()(Parameters... parameters) const {
    return {0, 4 * sizeof...(Parameters), kWhat, {Parameter::From(parameters)...}};
  }
};

namespace request {

inline constexpr Request<-1, ComponentInstance* /*self*/> kOpen;
// Also sent after an open that failed.
inline constexpr Request<-2, ComponentInstance* /*self*/> kClose;
// Answers 1 or 0.
inline constexpr Request<-3, int16_t /*selector*/> kCanDo;
// Answers the version.
inline constexpr Request<-4> kVersion;
inline constexpr Request<-6, ComponentInstance* /*target*/> kTarget;
inline constexpr Request<-11, Code /*class*/, Code /*id*/, Code* /*type*/, uint32_t* /*size*/,
                         uint32_t* /*flags*/>
    kGetPropertyInfo;
inline constexpr Request<-12, Code /*class*/, Code /*id*/, uint32_t /*size*/, void* /*value*/,
                         uint32_t* /*size used*/>
    kGetProperty;
inline constexpr Request<-13, Code /*class*/, Code /*id*/, uint32_t /*size*/, const void* /*value*/>
    kSetProperty;

}  // namespace request
}  // namespace lumivex
