// The decompressor's own copy of a sample, which the decoder may alter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/host.h"
#include "lumivex/image_codec.h"
#include "platform/result.h"

namespace jvt {

struct SampleBuffer {
  HostBlock block;
  size_t capacity = 0;
  std::span<uint8_t> sample;  // The last one loaded.
};

// Copies `size` bytes from the band's data address or through its data-loading procedure, whose
// stream is then put back so that the sample can be loaded again. kParamErr for a size that is
// negative or too large to leave room for growth.
Result LoadDecoderData(lumivex::Band& band, int32_t size, SampleBuffer& buffer);

}  // namespace jvt
