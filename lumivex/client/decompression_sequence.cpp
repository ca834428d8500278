/*
 * Takes samples through a decompressor: Open sets up the instance, then each frame goes through
 * Begin, Decode, Draw and End. What belongs to one frame lives in its SequenceFrame, whereas the
 * request and the image description are shared and updated by every Begin. Decode and Draw work on
 * the band that Begin has filled in.
 */
#include "lumivex/decompression_sequence.h"

#include <limits>
#include <utility>

namespace lumivex {

Owned<ImageDescription> NewAvcDescription(Code codec_type, int16_t width, int16_t height,
                                          std::span<const uint8_t> avcc) {
  Owned<ImageDescription> description(Lumivex::HubImageDescNew(codec_type, width, height));
  Owned<HandleRecord> bytes;
  if (Lumivex::HandleFromBytes(avcc.data(), Out(bytes), avcc.size()) != Status::kOk) return nullptr;
  const Status added =
      Lumivex::HubImageDescExtensionAdd(description.get(), bytes.get(), FourCC("avcC"));
  return added == Status::kOk ? std::move(description) : nullptr;
}

Status DecompressionSequence::Open(Owned<ImageDescription> description) {
  if (!description) return Status::kOutOfMemory;
  description_ = std::move(description);
  request_ = {.description = description_.get(),
              .destinationPixelSize = 16,
              .destinationPixelFormat = kPixelFormat2vuy,
              .capabilities = &capabilities_};
  Status status = Lumivex::ComponentOpenDefaultInstance(kDecompressorType, description_->codecType,
                                                        Out(instance_));
  // Begin sizes each frame's state by the answer to this request, so it has to precede the first
  // frame.
  if (status == Status::kOk) status = Send(instance(), request::kInitialize(&subcodec_));
  if (status == Status::kOk) status = Send(instance(), request::kPreflight(&request_));
  // Only the preflight gets this pointer; the requests that Begin sends later carry null here,
  // also after a failure.
  request_.capabilities = nullptr;
  return status;
}

Status DecompressionSequence::Begin(SequenceFrame& frame, std::span<const uint8_t> sample) {
  if (!instance_) return Status::kBadInstance;
  // The description holds the size as an int32_t, which a larger sample would overflow.
  if (sample.size() > std::numeric_limits<int32_t>::max()) return Status::kParamErr;
  // Elements of max_align_t keep the state aligned, and the extra one makes up for the division
  // rounding down: at 16 bytes each, 40 bytes need 40 / 16 + 1 = 3. A frame used again keeps its
  // old contents, as resize does not clear them.
  frame.state.resize(subcodec_.bandStateSize / sizeof(std::max_align_t) + 1);
  frame.band.state = frame.state.data();
  frame.band.data = sample.data();
  request_.description->dataSize = static_cast<int32_t>(sample.size());
  ++request_.frameId;
  return Send(instance(), request::kBeginBand(&request_, &frame.band, 0));
}

bool DecompressionSequence::Decode(SequenceFrame& frame) {
  // The status is dropped and the band's outcome answers instead, so an error code alone does not
  // make this false. Draw does the same.
  Send(instance(), request::kDecodeBand(&frame.band, 0));
  return frame.band.outcome.decoded;
}

bool DecompressionSequence::Draw(SequenceFrame& frame, uint8_t* destination, int32_t row_bytes) {
  frame.band.destination = destination;
  frame.band.rowBytes = row_bytes;
  Send(instance(), request::kDrawBand(&frame.band));
  return frame.band.outcome.drawn;
}

Status DecompressionSequence::End(SequenceFrame& frame) {
  return Send(instance(), request::kEndBand(&frame.band, 0, 0));
}

}  // namespace lumivex
