// Room for one picture after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/aligned_memory.h"

namespace jvt::tool {

class PictureRoom {
 public:
  // Aligned bytes whose contents are undefined. They move only when more are asked for than before.
  std::span<uint8_t> Take(size_t size) {
    if (size > capacity_) {
      block_ = AllocSamples(size);
      capacity_ = size;
    }
    return {block_.get(), size};
  }

 private:
  AlignedArray<uint8_t> block_;
  size_t capacity_ = 0;
};

}  // namespace jvt::tool
