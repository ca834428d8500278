/*
 * Moves source frames through the encoder, or past the multi-pass storage, to emitted samples.
 * EncodeStep chooses by the kind of pass: CodingStep reads, queues and encodes a frame and then
 * emits or stores the picture, while ReplayStep queues the frame and emits a picture stored
 * earlier. framesSubmitted counts frames as they arrive and multiPassFrameIndex counts pictures in
 * coding order; the two differ when pictures are reordered. JVTCompCompleteFrame flushes by
 * repeating steps without a frame.
 */
#include "component/compressor/pipeline.h"

#include <algorithm>
#include <utility>

#include "component/compressor/pass_storage.h"
#include "component/compressor/rate_record.h"
#include "component/compressor/sample_emitter.h"
#include "component/compressor/session.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

using lumivex::SourceFrame;

// Reads the frame and queues it.
Result TakeFrame(CompGlob& glob, SourceFrame* frame, SourcePicture& picture, rateParams& rate) {
  SourceTiming timing;
  JVT_TRY(Host::HubSourceFrameTiming(frame, &timing.displayTime, &timing.displayDuration,
                                     &timing.timeScale, nullptr));
  LockedPixels pixels;
  JVT_TRY(glob.sourceReader.ReadSourceFrame(frame, glob.width, glob.height, pixels, picture));
  // Numbered only once the pixels have been read, so a refused buffer uses up no index. The first
  // frame gets 0 and leaves the counter at 1.
  picture.displayIndex = glob.framesSubmitted++;
  JVT_TRY(glob.queue.AddFrameToQueue(frame, std::move(pixels)));

  // The counter already includes this frame, so of 30 frames the one with displayIndex 29 is
  // forced. A count of 0, meaning no number is known, matches no frame.
  picture.forceAnchor = glob.framesSubmitted == glob.settings.numberOfFramesToEncode;
  picture.displayDuration = static_cast<int32_t>(timing.displayDuration);
  // FindQueuedFrame compares the same low 32 bits.
  picture.displayTime = static_cast<int32_t>(timing.displayTime);
  rate = MakeRateRecord(glob, frame,
                        FrameRateOf(timing, picture.displayIndex, glob.settings.expectedFrameRate));
  return Result::kOk;
}

// A picture that is kept from the pass before is in the storage already.
Result StorePicture(CompGlob& glob, const EncodeOutput& output) {
  if (!output.reused) {
    JVT_TRY(StoreFrameItems(glob.multiPassStorage, glob.multiPassFrameIndex, output));
  }
  // A reused picture is counted too, so that the index remains its place in coding order.
  ++glob.multiPassFrameIndex;
  return ReleaseAFrame(glob, output.metaData);
}

Result CodingStep(CompGlob& glob, PassKind kind, SourceFrame* frame, Backlog& backlog) {
  SourcePicture picture;
  rateParams rate;
  if (frame) JVT_TRY(TakeFrame(glob, frame, picture, rate));

  EncodeOutput output = {.buffer = glob.OutputBuffer()};
  if (kind == PassKind::kAnalysis) {
    // Only the encoder knows whether it needs the stored picture; it fails if one is lacking.
    (void)FetchFrameItems(glob.multiPassStorage, glob.multiPassFrameIndex, output);
  }
  JVT_TRY(JVTLibCompEncodeFrame(*glob.encoder, frame ? &rate : nullptr, frame ? &picture : nullptr,
                                glob.nalOutputFormat, output));
  backlog = output.framesPending ? Backlog::kPending : Backlog::kNone;
  if (!output.metaData && !output.reused) return Result::kOk;
  if (kind == PassKind::kSingle) return EmitEncodedFrame(glob, *output.metaData, output.Bytes());
  return StorePicture(glob, output);
}

Result ReplayStep(CompGlob& glob, SourceFrame* frame, Backlog& backlog) {
  const uint32_t frame_count = glob.settings.numberOfFramesToEncode;
  backlog = Backlog::kPending;
  if (frame) {
    if (glob.framesSubmitted >= frame_count) return Result::kParamErr;
    ++glob.framesSubmitted;
    JVT_TRY(glob.queue.AddFrameToQueue(frame, nullptr));
    // Output lags by the B pictures, so that the frame of each anchor is there in time.
    const uint32_t lag =
        std::min<uint32_t>(glob.settings.numNonReferenceFrames, kMaxNonReferenceFrames);
    // With a lag of 2, the first two frames only join the queue and the third brings stored
    // picture 0. A step without a frame skips this wait.
    if (glob.framesSubmitted <= lag) return Result::kOk;
  }
  if (glob.multiPassFrameIndex < frame_count) {
    EncodeOutput stored = {.buffer = glob.OutputBuffer()};
    JVT_TRY(FetchFrameItems(glob.multiPassStorage, glob.multiPassFrameIndex, stored));
    if (stored.size == 0) return Result::kBadData;
    // With 2 frames submitted, only indices 0 and 1 have arrived, so a picture with displayIndex 3
    // must wait. The storage index stays put, and a later step fetches the same picture again.
    if (stored.metaData->displayIndex >= glob.framesSubmitted) {
      backlog = Backlog::kAwaitsSource;
      return Result::kOk;
    }
    ++glob.multiPassFrameIndex;
    JVT_TRY(EmitEncodedFrame(glob, *stored.metaData, stored.Bytes()));
  }
  if (glob.multiPassFrameIndex >= frame_count) backlog = Backlog::kNone;
  return Result::kOk;
}

}  // namespace

Result EncodeStep(CompGlob& glob, SourceFrame* frame, Backlog& backlog) {
  const PassKind kind = JVTLibCompGetPassKind(*glob.encoder);
  // Running out of memory inside the step, as when the queue grows, comes back as a result instead
  // of an exception.
  return CatchOutOfMemory([&] {
    return kind == PassKind::kOutput ? ReplayStep(glob, frame, backlog)
                                     : CodingStep(glob, kind, frame, backlog);
  });
}

Result JVTCompEncodeFrame(CompGlob& glob, SourceFrame* frame) {
  if (frame == nullptr) return Result::kParamErr;
  if (glob.isCountingPass) {
    ++glob.settings.numberOfFramesToEncode;
    return Result::kOk;
  }
  // Covers a client that sends frames without beginning a pass.
  if (!JVTLibCompIsOpen(glob.encoder)) JVT_TRY(InitEncoder(glob));
  Backlog backlog = Backlog::kNone;
  return EncodeStep(glob, frame, backlog);
}

Result JVTCompCompleteFrame(CompGlob& glob, SourceFrame* frame) {
  if (glob.isCountingPass) return Result::kOk;
  const int queued = static_cast<int>(glob.queue.size());
  int trips = 0;
  Backlog backlog = Backlog::kNone;
  Result result = Result::kOk;
  // Takes at least one trip for each queued frame unless a step fails, and goes on while pictures
  // are pending; kAwaitsSource does not prolong it. With an empty queue no step is taken, so the
  // encoder need not exist.
  for (; !Failed(result) && (trips < queued || backlog == Backlog::kPending); ++trips) {
    result = EncodeStep(glob, nullptr, backlog);
  }
  if (!Failed(result)) {
    Diagnose("{JVTCompCompleteFrame} queuedFrameCount=%d. took %d trips to flush\n", queued, trips);
  }
  if (!glob.PassEmitsFrames()) {
    // The pictures that a pass keeps come in their stored order, whatever the flush has let out.
    glob.queue.RemoveQueuedFrame(frame);
  } else if (backlog != Backlog::kAwaitsSource) {
    // Does nothing if the frame has already left the queue. When the next picture still awaits its
    // source, the frame stays queued for a later step.
    glob.queue.DropQueuedFrame(glob.session, frame);
  }
  return result;
}

}  // namespace jvt
