/*
 * Feeds planar pictures to the encoder library and collects what it codes. Encode packs a picture
 * and passes it to Step; Drain calls Step without one until nothing is pending. In a single pass
 * each coded picture goes to the sink at once. In other passes it goes to stored_, from which a
 * later analysis pass takes the earlier version before replacing it. EndPass asks the library what
 * comes next and, for an output pass, sends the stored pictures to the sink.
 */
#include "tamsel/sequence_encoder.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "common/pack.h"

namespace jvt::tool {

Result SequenceEncoder::Open(const compParams& params) {
  params_ = params;
  JVT_TRY(JVTLibCompOpen(params_.numberOfFramesToEncode, params_, instance_));
  packed_.resize(2 * ExtendedSize(params_.width) * ExtendedSize(params_.height));
  buffer_.resize(JVTLibCompMaxFrameBytes(*instance_, params_.outputDataFormat));
  return Result::kOk;
}

Result SequenceEncoder::BeginPass() {
  // Only the counters restart. stored_ stays, so frames_out_ walks through the last pass's
  // pictures again.
  frames_in_ = frames_out_ = 0;
  frames_pending_ = false;
  if (JVTLibCompGetPassKind(*instance_) == PassKind::kSingle) return Result::kOk;
  return JVTLibCompBeginPass(*instance_);
}

Result SequenceEncoder::Encode(std::span<const uint8_t> planar, const rateParams& rate) {
  assert(planar.size() == PlanarBytes(params_.width, params_.height));
  const int width = ExtendedSize(params_.width);
  const SourcePicture source = {.baseAddress = packed_.data(),
                                .rowBytes = 2 * width,
                                .width = width,
                                .height = ExtendedSize(params_.height),
                                .forceAnchor = frames_in_ + 1 == params_.numberOfFramesToEncode,
                                .displayDuration = 1,
                                .displayTime = static_cast<int32_t>(frames_in_),
                                .displayIndex = frames_in_};
  PackPlanar(planar.data(), params_.width, params_.height, packed_.data(), source.rowBytes);
  ++frames_in_;
  return Step(&rate, &source);
}

Result SequenceEncoder::Drain() {
  while (frames_pending_) JVT_TRY(Step(nullptr, nullptr));
  return Result::kOk;
}

Result SequenceEncoder::EndPass() {
  JVT_TRY(Drain());
  JVT_TRY(JVTLibCompBetweenPass(*instance_));
  // The kind is read after JVTLibCompBetweenPass, so it describes the pass to come. kSingle needs
  // no output here, as Step hands such pictures straight to the sink.
  const PassKind next = JVTLibCompGetPassKind(*instance_);
  finished_ = next == PassKind::kSingle;
  return next == PassKind::kOutput ? OutputNow() : Result::kOk;
}

Result SequenceEncoder::OutputNow() {
  JVT_TRY(JVTLibCompSetFinalPass(*instance_));
  JVT_TRY(JVTLibCompBeginPass(*instance_));
  // The sink may fetch the parameter sets on its first call, so the library enters its final pass
  // before this loop.
  for (const CodedPicture& picture : stored_) sink_(picture);
  finished_ = true;
  return Result::kOk;
}

rateParams SequenceEncoder::UsualRate() const {
  // The field has 16 bits: 70000 is clamped to 65535, where a bare cast would give 4464.
  const uint32_t limit = std::min<uint32_t>(params_.limitFrameSizeInBits, UINT16_MAX);
  return {.bitsPerSec = params_.initialBitsPerSec,
          .framesPerSec = params_.initialFramesPerSec,
          .limitFrameSizeInBits = static_cast<uint16_t>(limit)};
}

Result SequenceEncoder::GetParameterSets(std::vector<uint8_t>& annex_b) const {
  annex_b.clear();
  for (const auto get : {JVTLibCompGetSPS, JVTLibCompGetPPS}) {
    std::array<uint8_t, kMaxParameterSetBytes> room;
    std::span<uint8_t> unit = room;
    JVT_TRY(get(*instance_, NalFraming::kStartCodes, unit));
    annex_b.insert(annex_b.end(), unit.begin(), unit.end());
  }
  return Result::kOk;
}

Result SequenceEncoder::Step(const rateParams* rate, const SourcePicture* source) {
  const PassKind pass = JVTLibCompGetPassKind(*instance_);
  EncodeOutput output = {.buffer = buffer_};
  // The index counts pictures put out, not those put in, because stored_ is in coding order.
  if (pass == PassKind::kAnalysis && frames_out_ < stored_.size()) {
    const CodedPicture& last = stored_[frames_out_];
    std::ranges::copy(last.bytes, buffer_.begin());
    output.size = last.bytes.size();
    output.metaData = last.meta;
  }
  const Result result =
      JVTLibCompEncodeFrame(*instance_, rate, source, params_.outputDataFormat, output);
  frames_pending_ = output.framesPending;
  // Without metadata this call has put out no picture, so nothing is stored or counted.
  if (!output.metaData) return result;

  // The bytes are copied because the next Step writes to buffer_ again.
  CodedPicture picture = {
      {output.Bytes().begin(), output.Bytes().end()}, *output.metaData, output.reused};
  if (pass == PassKind::kSingle) {
    sink_(picture);
  } else {
    if (frames_out_ == stored_.size()) stored_.emplace_back();
    stored_[frames_out_++] = std::move(picture);
  }
  return result;
}

}  // namespace jvt::tool
