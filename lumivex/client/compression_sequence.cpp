/*
 * Runs a compressor by two routes: session, buffer and frame calls go through the host's routines,
 * while properties and pass control go as requests straight to the instance. Open makes the
 * options that Start hands to the session, and the storage that NextPass and BeginPass share, so
 * it must come first. Each method passes on the status of the call that it wraps.
 */
#include "lumivex/compression_sequence.h"

namespace lumivex {

Status CompressionSequence::Open() {
  options_.reset(Lumivex::HubSessionOptionsNew());
  storage_.reset(Lumivex::HubMultiPassStorageNew());
  if (!options_ || !storage_) return Status::kOutOfMemory;
  return Lumivex::ComponentOpenDefaultInstance(kCompressorType, kCodecTypeAvc1, Out(instance_));
}

Status CompressionSequence::SetProperty(Code property_class, Code id, uint32_t value) {
  // The value is always four bytes, and its address is that of a parameter, valid only during this
  // call.
  return Send(instance(), request::kSetProperty(property_class, id, sizeof value, &value));
}

Status CompressionSequence::Start(int16_t width, int16_t height, SampleSink sink) {
  return Lumivex::HubSessionNew(instance(), width, height, options_.get(), sink, Out(session_));
}

Status CompressionSequence::NewPixelBuffer(Owned<PixelBuffer>& buffer) {
  return Lumivex::HubSessionNewPixelBuffer(session(), Out(buffer));
}

Status CompressionSequence::Encode(PixelBuffer* buffer, FrameTiming timing, FrameOptions* options) {
  return Lumivex::HubSessionEncodeFrame(session(), buffer, timing, options);
}

Status CompressionSequence::Complete(int64_t up_to_display_time) {
  return Lumivex::HubSessionCompleteFrames(session(), up_to_display_time);
}

Status CompressionSequence::NextPass(uint32_t& mode) {
  Status status = Status::kOk;
  for (bool done = false; !done && status == Status::kOk;) {
    // One request need not finish the work between passes, so it is sent again until the
    // compressor sets `done` or fails. Use `mode` only if the answer is kOk.
    status = Send(instance(), request::kProcessBetweenPasses(storage(), &done, &mode));
  }
  return status;
}

Status CompressionSequence::BeginPass(uint32_t mode) {
  return Send(instance(), request::kBeginPass(mode, 0, storage()));
}

Status CompressionSequence::EndPass() { return Send(instance(), request::kEndPass()); }

Status CompressionSequence::ReadAvcC(std::vector<uint8_t>& record) const {
  Owned<HandleRecord> copy;
  const Status status = Lumivex::HubImageDescExtensionRead(
      Lumivex::HubSessionImageDescription(session()), Out(copy), FourCC("avcC"), 1);
  if (status != Status::kOk) return status;
  // Reached only on success, so a failed read leaves the caller's record as it was. The handle is
  // disposed of on return, hence the copy.
  record.assign(copy->bytes, copy->bytes + Lumivex::HandleGetSize(copy.get(), nullptr));
  return Status::kOk;
}

}  // namespace lumivex
