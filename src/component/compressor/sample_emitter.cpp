/*
 * Passes finished pictures to the host and retires their source frames. A picture is matched to
 * its source by display time, the key into the instance's queue. EmitEncodedFrame wraps the bytes
 * in a host frame with flags and a type letter, while ReleaseAFrame retires a source without
 * emitting anything.
 */
#include "component/compressor/sample_emitter.h"

#include <algorithm>
#include <optional>

#include "core/slice_type.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

using Field = MetaDataSelector;

// Every named selector has a field.
int32_t Read(const FrameMetaData& meta, Field selector) {
  int32_t value = 0;
  (void)JVTLibCompGetFrameMetaData(meta, selector, value);
  return value;
}

uint32_t SampleFlagsOf(const FrameMetaData& meta) {
  uint32_t flags = 0;
  // Partial sync is considered only for a picture that is not a full sync point, so the two never
  // mix.
  if (!Read(meta, Field::kSyncFlag)) {
    flags |= lumivex::kSampleNotSync;
    if (Read(meta, Field::kNonIdrIntraFlag)) flags |= lumivex::kSamplePartialSync;
  }
  if (Read(meta, Field::kReferenceFlag)) flags |= lumivex::kSampleEarlierDisplayTimesAllowed;
  if (Read(meta, Field::kBFlag)) flags |= lumivex::kSampleDroppable;
  return flags;
}

std::optional<char> TypeLetterOf(int32_t slice_type) {
  if (slice_type < 0 || slice_type >= 2 * kSliceTypeCount) return std::nullopt;
  switch (SliceTypeOf(slice_type)) {
    case SliceType::kI:
      return 'I';
    case SliceType::kP:
      return 'P';
    case SliceType::kB:
      return 'B';
    default:
      return std::nullopt;
  }
}

}  // namespace

Result EmitEncodedFrame(CompGlob& glob, const FrameMetaData& meta, std::span<const uint8_t> bytes) {
  lumivex::SourceFrame* source = glob.queue.FindQueuedFrame(Read(meta, Field::kDisplayTime));
  if (source == nullptr) return Result::kParamErr;
  const std::optional<char> letter = TypeLetterOf(Read(meta, Field::kSliceType));
  if (!letter) return Result::kFailed;

  // Owned here, so each early return below releases the frame.
  HostOwned<lumivex::EncodedFrame, Host::HubEncodedFrameRelease> frame;
  // Grows beyond the usual buffer size when the picture needs it, so the copy below fits.
  const size_t room = std::max(glob.encodedFrameBufferSize, bytes.size());
  JVT_TRY(Host::HubSessionNewEncodedFrame(glob.session, source, room, Out(frame)));
  Host::MemoryCopyBytes(bytes.data(), Host::HubEncodedFrameData(frame.get()), bytes.size());
  JVT_TRY(Host::HubEncodedFrameSetSize(frame.get(), bytes.size()));
  JVT_TRY(Host::HubEncodedFrameSetFlags(frame.get(), SampleFlagsOf(meta)));
  JVT_TRY(Host::HubEncodedFrameSetType(frame.get(), *letter));
  JVT_TRY(Host::HubSessionEmitFrame(glob.session, frame.get(), 1, &source));
  // The source is passed to the emit call, so it leaves the queue only afterwards. If an earlier
  // step fails, it stays queued.
  glob.queue.RemoveQueuedFrame(source);
  return Result::kOk;
}

Result ReleaseAFrame(CompGlob& glob, const std::optional<FrameMetaData>& meta) {
  if (!meta) {
    // Without metadata there is no display time to find the source by.
    return Refuse(Result::kParamErr, "{ReleaseAFrame} 0 == metaDataSize, returning paramErr\n");
  }
  glob.queue.RemoveQueuedFrame(glob.queue.FindQueuedFrame(Read(*meta, Field::kDisplayTime)));
  return Result::kOk;
}

}  // namespace jvt
