// The three exports of Lumivex.lvs, and how a typed call travels through its dispatcher.
#pragma once

#include <cstdint>
#include <type_traits>

#include "lumivex/component.h"
#include "lumivex/types.h"

// The names are fixed by the plug-ins that look them up.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

// Runs the routine `selector` (group << 16 | index). Every routine is called by reference: with the
// address of its result and that of each argument. Anything but kOk means that it did not run.
[[gnu::visibility("default")]] lumivex::Status theLumivexDispatcher(uint32_t selector, void* result,
                                                                    void* const* arguments);

// Calls `handler` with the storage and the request's parameters.
[[gnu::visibility("default")]] int32_t _CallComponentFunctionWithStorage(
    void* storage, const lumivex::ComponentParameters* request, lumivex::ComponentHandler* handler);

// Sends a request to an instance.
[[gnu::visibility("default")]] int32_t _CallComponent(lumivex::ComponentInstance* instance,
                                                      const lumivex::ComponentParameters* request);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace lumivex {

inline constexpr char kLibraryName[] = "Lumivex.lvs";

// Declares a host routine; the object is its stub. `Link` is the caller's way to the host:
// `Link::Dispatch` reaches the dispatcher, and `Link::Result` is the caller's type for a Status.
// A routine that did not run answers the reason if it answers a Status, and otherwise null or 0.
template <typename Link, uint32_t kNumber, typename Signature>
struct Routine;

template <typename Link, uint32_t kNumber, typename Answer, typename... Arguments>
struct Routine<Link, kNumber, Answer(Arguments...)> {
  static constexpr uint32_t kSelector = kNumber;
  using Function = Answer(Arguments...);

  auto operator()(Arguments... arguments) const {
    void* const addresses[] = {&arguments..., nullptr};
    if constexpr (std::is_void_v<Answer>) {
      Link::Dispatch(kSelector, nullptr, addresses);
    } else {
      Answer answer{};
      [[maybe_unused]] const Status ran = Link::Dispatch(kSelector, &answer, addresses);
      if constexpr (std::is_same_v<Answer, Status>) {
        return static_cast<typename Link::Result>(ran == Status::kOk ? answer : ran);
      } else {
        return answer;
      }
    }
  }
};

}  // namespace lumivex
