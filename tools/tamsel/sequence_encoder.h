// Drives the encoder library's front over a sequence of planar pictures, and stores the pictures of
// one pass for the next:
//
//   Open
//   until Finished: BeginPass, Encode for each picture, EndPass
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "control/encoder_library.h"

namespace jvt::tool {

struct CodedPicture {
  std::vector<uint8_t> bytes;  // In the parameters' outputDataFormat.
  FrameMetaData meta;
  bool reused = false;  // The last pass kept it from the one before.
};

class SequenceEncoder {
 public:
  // It is given the pictures of the final stream, in coding order.
  using Sink = std::function<void(const CodedPicture&)>;

  explicit SequenceEncoder(Sink sink) : sink_(std::move(sink)) {}

  // Multi-pass work needs numberOfFramesToEncode.
  Result Open(const compParams& params);

  Result BeginPass();
  // `planar` is one 4:2:0 picture of the parameters' size.
  Result Encode(std::span<const uint8_t> planar, const rateParams& rate);
  // Codes all pictures given so far. More may follow.
  Result Drain();
  // Drains, and puts out the stream if no further pass is needed.
  Result EndPass();
  // Puts out the pass that has just ended, whatever was decided.
  Result OutputNow();
  bool Finished() const { return finished_; }

  // The rate record that the parameters imply.
  rateParams UsualRate() const;

  // The SPS and the PPS, with start codes. They are final once the sink has been called.
  Result GetParameterSets(std::vector<uint8_t>& annex_b) const;

  InstanceComp& instance() { return *instance_; }

 private:
  Result Step(const rateParams* rate, const SourcePicture* source);

  Sink sink_;
  compParams params_;
  CompHandle instance_;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> buffer_;
  std::vector<CodedPicture> stored_;
  uint32_t frames_in_ = 0;  // In this pass.
  uint32_t frames_out_ = 0;
  bool frames_pending_ = false;
  bool finished_ = false;
};

}  // namespace jvt::tool
