// The result codes of the whole plug-in.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

namespace jvt {

// The values are the host's, so a result crosses the component boundary unchanged.
// clang-format off
enum class [[nodiscard]] Result : int32_t {
  kOk = 0,
  kFailed = -1,         // General failure, or a mode that is not supported.
  kParamErr = -50,      // A bad argument.
  kOutOfMemory = -108,
  kUnsupported = -666,  // Data that uses a tool which the codec does not handle.
  kBadData = -8969,     // A bitstream or reference-store error.
  kMissingExport = -2094,  // The host library lacks one of its entries.
  kHostUnbound = -2095,    // A host call was made, and no host library could be bound.
  kBadValueSize = -2184,
  kPropertyNotSupported = -2195,
  kNoColourDescription = -2200,
  kUnimplemented = static_cast<int32_t>(0x80008002),  // A selector that a component declines.
};
// clang-format on

constexpr bool Failed(Result result) { return result != Result::kOk; }

// Runs `step` and turns a failed allocation into its result code. Library fronts and thread jobs
// wrap their work in this, so that the code behind them can use standard containers freely.
template <typename Step>
Result CatchOutOfMemory(Step&& step) noexcept {
  try {
    return std::forward<Step>(step)();
  } catch (const std::bad_alloc&) {
    return Result::kOutOfMemory;
  }
}

}  // namespace jvt

// Returns from the calling function if `step`, an expression of type Result, fails.
#define JVT_TRY(step)                                                           \
  do {                                                                          \
    if (const ::jvt::Result tried = (step); ::jvt::Failed(tried)) return tried; \
  } while (false)
