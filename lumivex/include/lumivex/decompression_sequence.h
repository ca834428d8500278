// Drives a decompressor through its requests, for clients of the host (library lumivex_client).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lumivex/client.h"

namespace lumivex {

// An image description with this 'avcC' extension; null when memory is short.
Owned<ImageDescription> NewAvcDescription(Code codec_type, int16_t width, int16_t height,
                                          std::span<const uint8_t> avcc);

// A band and its state, from Begin to End. It may be used again afterwards.
struct SequenceFrame {
  Band band{};
  std::vector<std::max_align_t> state;
};

class DecompressionSequence {
 public:
  // Opens a decompressor of the loaded plug-in and asks it what it will draw.
  Status Open(Owned<ImageDescription> description);

  // The sample is needed until it has been decoded.
  Status Begin(SequenceFrame& frame, std::span<const uint8_t> sample);
  // False if the sample did not reach the decoder.
  bool Decode(SequenceFrame& frame);
  // Draws the next picture in display order, as '2vuy' of the decoded size. False if there is none.
  bool Draw(SequenceFrame& frame, uint8_t* destination, int32_t row_bytes);
  // Discards a picture if the frame was decoded and not drawn.
  Status End(SequenceFrame& frame);

  ComponentInstance* instance() const { return instance_.get(); }
  const CodecCapabilities& capabilities() const { return capabilities_; }
  // Holds the decompressor's answers, and what goes with the next Begin.
  DecompressionRequest& request() { return request_; }

 private:
  Owned<ImageDescription> description_;
  Owned<ComponentInstance> instance_;
  SubcodecInfo subcodec_{};
  CodecCapabilities capabilities_{};
  DecompressionRequest request_{};
};

}  // namespace lumivex
