// Turns a block's width into a compile-time constant, for kernels with one body for all widths.
#pragma once

#include <type_traits>

namespace jvt {

// Calls `body` with 16, 8 or 4 as a std::integral_constant.
template <class Body>
[[gnu::always_inline]] inline void WithBlockWidth(int width, Body body) {
  if (width == 16) {
    body(std::integral_constant<int, 16>());
  } else if (width == 8) {
    body(std::integral_constant<int, 8>());
  } else {
    body(std::integral_constant<int, 4>());
  }
}

}  // namespace jvt
