// How a command gives up.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace jvt::tool {

// Its text is the one line that the user sees; the exit status is 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// With the reason in errno: "cannot write out.yuv: No space left on device".
inline Failure SystemFailure(const char* action, const std::string& path) {
  const std::string reason = std::generic_category().message(errno);
  return Failure("cannot " + (action + (" " + path)) + ": " + reason);
}

}  // namespace jvt::tool
