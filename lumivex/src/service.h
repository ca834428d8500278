// How the host's functions are entered in its dispatcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "lumivex/client.h"

namespace lumivex {

// A routine's function may throw std::bad_alloc; the dispatcher turns that into a failure.
struct Service {
  uint32_t selector;
  bool canFail;
  void (*run)(void* result, void* const* arguments);
};

template <typename Answer, typename... Arguments>
void Run(Answer (*function)(Arguments...), void* result, void* const* arguments) {
  [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
    if constexpr (std::is_void_v<Answer>) {
      function(*static_cast<Arguments*>(arguments[kIndex])...);
    } else {
      *static_cast<Answer*>(result) = function(*static_cast<Arguments*>(arguments[kIndex])...);
    }
  }
  (std::index_sequence_for<Arguments...>{});
}

template <typename Function>
inline constexpr bool kAnswersStatus = false;
template <typename... Arguments>
inline constexpr bool kAnswersStatus<Status(Arguments...)> = true;

// Binds a declared routine to the function behind it, which must have its very signature.
template <const auto& kRoutine,
          typename std::remove_cvref_t<decltype(kRoutine)>::Function* kFunction>
constexpr Service Serve() {
  return {kRoutine.kSelector, kAnswersStatus<std::remove_pointer_t<decltype(kFunction)>>,
          [](void* result, void* const* arguments) { Run(kFunction, result, arguments); }};
}

// Marks a routine that fails by answering null.
constexpr Service Maker(Service service) {
  service.canFail = true;
  return service;
}

template <typename T, typename Value>
void SetOptional(T* output, Value value) {
  if (output != nullptr) *output = static_cast<T>(value);
}

std::span<const Service> AtomServices();
std::span<const Service> BaseTypeServices();
std::span<const Service> ComponentServices();
std::span<const Service> ConversionServices();
std::span<const Service> ImageDescriptionServices();
std::span<const Service> MemoryServices();
std::span<const Service> MultiPassStorageServices();
std::span<const Service> OptionsServices();
std::span<const Service> PixelBufferServices();
std::span<const Service> PlugInServices();
std::span<const Service> PreferenceServices();
std::span<const Service> SessionServices();

}  // namespace lumivex
