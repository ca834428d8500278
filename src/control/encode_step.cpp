// One encode call: a picture goes into the look-ahead, and the core codes the next that is ready.
#include "control/encoder_library.h"
#include "control/instance_comp.h"
#include "control/output_framing.h"
#include "core/packed_422.h"
#include "encoder/coding_order.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// Runs before MakeFrame takes a frame or counts the picture, so a refused picture leaves the
// instance as it was and its index can be offered again.
Result CheckSource(const InstanceComp& instance, const SourcePicture& source) {
  const compParams& params = instance.params;
  if (source.pixelFormat != SourcePicture::kFormat2vuy) {
    return Refuse(Result::kParamErr, "{JVTLibCompEncodeFrame} the source is not '2vuy'\n");
  }
  // The source may reach from the picture's own size up to whole macroblocks: for 1920x1080 a
  // height of 1080 to 1088 passes, and 1079 or 1089 does not.
  const bool right_size =
      source.width >= params.width && source.width <= kMbSize * params.WidthInMbs() &&
      source.height >= params.height && source.height <= kMbSize * params.HeightInMbs();
  // Packed 4:2:2 takes two bytes a pixel, so 1920 pixels need rows of at least 3840 bytes. The
  // comparison is signed, so a negative rowBytes, for rows stored bottom up, is refused too.
  if (!right_size || !source.baseAddress || source.rowBytes < 2 * source.width) {
    return Refuse(Result::kParamErr,
                  "{JVTLibCompEncodeFrame} a source of %dx%d with %td bytes a row does not hold a "
                  "picture of %dx%d\n",
                  source.width, source.height, source.rowBytes, params.width, params.height);
  }
  // Multi-pass work finds its record of a picture by display index, so pictures must come without
  // gaps or repeats: after three have been taken only index 3 passes, and only if the sequence has
  // more than three.
  const MultiPassComp* const multi_pass = instance.multiPass.get();
  if (multi_pass && (source.displayIndex != instance.framesTaken ||
                     source.displayIndex >= multi_pass->nFrames())) {
    return Refuse(Result::kParamErr,
                  "{JVTLibCompEncodeFrame} frame %u is out of place in a sequence of %u frames\n",
                  source.displayIndex, multi_pass->nFrames());
  }
  return Result::kOk;
}

void LoadPicture(ThreadPool& pool, const SourcePicture& source, PictureBuffer& picture) {
  LoadSourcePicture(pool, picture, source.baseAddress, source.rowBytes, source.height,
                    source.width);
  // A source that already covers the whole macroblocks keeps its own samples at the edges.
  if (source.width < picture.paddedWidth || source.height < picture.paddedHeight) {
    PadPictureBuffer(picture);
  }
}

Result MakeFrame(InstanceComp& instance, const rateParams& rate, const SourcePicture& source,
                 Frame*& frame) {
  JVT_TRY(CheckSource(instance, source));
  // The frame comes from the core's own pool, and an empty pool is answered as an allocation
  // failure.
  frame = CompGetFreeFrame(*instance.core);
  if (!frame) return Result::kOutOfMemory;
  // A picture that is kept from the pass before will not be coded, so its pixels are not read. Its
  // frame still goes through the look-ahead, with its times and index, to hold its place in the
  // order.
  if (!instance.multiPass ||
      !instance.multiPass->KeepsFrame(instance.params, source.displayIndex)) {
    LoadPicture(*instance.core->threadPool, source, frame->picture);
  }
  EncoderFrameData& data = *frame->encoder;
  // The bit rate and frame rate travel with the picture, since it may be coded several calls
  // later. The frame flags, slice lists and size limit in RunCore come from the record of the
  // current call instead.
  data.bitsPerSec = rate.bitsPerSec;
  data.framesPerSec = rate.framesPerSec;
  data.displayIndex = source.displayIndex;
  data.displayDuration = source.displayDuration;
  data.displayTime = source.displayTime;
  // Once a reference has failed, nothing can be coded before the next IDR picture.
  data.forceKeyFrame = rate.forceKeyFrame || instance.core->referenceLost;
  ++instance.framesTaken;
  return Result::kOk;
}

// Without a source a null frame goes in, which drains the look-ahead. One call may release no
// frame or several, such as a run of B pictures with its anchor; the core takes them all here but
// codes at most one per call, and the rest wait in its reference store.
Result FeedCore(InstanceComp& instance, const rateParams& rate, const SourcePicture* source) {
  Frame* frame = nullptr;
  if (source) JVT_TRY(MakeFrame(instance, rate, *source, frame));
  for (Frame* typed : instance.precompressor->ProcessFrame(frame, source && source->forceAnchor)) {
    JVT_TRY(CompAddFrame(*instance.core, typed));
  }
  return Result::kOk;
}

// The list is emptied before the count is checked, so a refused record cannot leave the slices of
// an earlier call in the core's feedback. A count equal to the limit still passes.
Result SetUpReadReceivedSlices(const rateParams& rate, SliceList& list) {
  list = {};
  if (rate.nReceivedSlices > kMaxNumSlicesForPalaver) {
    return Refuse(Result::kBadData,
                  "{SetUpReadReceivedSlices} rateParamsPtr->nReceivedSlices (%2u) is bigger than "
                  "kMaxNumSlicesForPalaver (%2d)\n",
                  rate.nReceivedSlices, kMaxNumSlicesForPalaver);
  }
  list = {rate.receivedSlices, rate.nReceivedSlices};
  return Result::kOk;
}

Result SetUpReadSkippedSlices(const rateParams& rate, SliceList& list) {
  list = {};
  if (rate.nSkippedSlices > kMaxNumSlicesForPalaver) {
    return Refuse(Result::kBadData,
                  "{SetUpReadSkippedSlices} rateParamsPtr->nSkippedSlices (%2u) is bigger than "
                  "kMaxNumSlicesForPalaver (%2d)",
                  rate.nSkippedSlices, kMaxNumSlicesForPalaver);
  }
  list = {rate.skippedSlices, rate.nSkippedSlices};
  return Result::kOk;
}

Result RunCore(InstanceComp& instance, const rateParams& rate) {
  const compParams& params = instance.params;
  SliceFeedback& feedback = instance.core->sliceFeedback;
  // FeedCore has already run, so a record refused here does not undo the taking of its picture:
  // framesTaken has moved on, and the next picture needs the next index.
  if (params.useReceivedSlices) JVT_TRY(SetUpReadReceivedSlices(rate, feedback.received));
  if (params.useSkippedSlices) JVT_TRY(SetUpReadSkippedSlices(rate, feedback.skipped));
  return CompEncodeFrame(*instance.core,
                         {.qpPlan = instance.multiPass ? &instance.multiPass->qpPlan() : nullptr,
                          .flags = rate.frameFlags,
                          .slices = params.slices,
                          .limitFrameSizeInBits = rate.limitFrameSizeInBits,
                          .precompOnly = params.precompOnly,
                          .allowSkipEncoding = params.allowSkipEncoding},
                         instance.frameResult);
}

// A buffer of JVTLibCompMaxFrameBytes always has room; a smaller one is measured against the
// picture, so that a refusal can say what it needed.
Result CheckRoom(const InstanceComp& instance, NalFraming framing, bool with_sei,
                 std::span<uint8_t> room) {
  // The bound covers the largest picture, so a buffer of that size skips the measuring below.
  if (room.size() >= JVTLibCompMaxFrameBytes(instance, framing)) return Result::kOk;
  const size_t needed = FramedPictureBytes(*instance.core, framing, instance.frameResult, with_sei);
  if (needed <= room.size()) return Result::kOk;
  return Refuse(
      Result::kParamErr,
      "{JVTLibCompEncodeFrame} the output buffer holds %zu bytes; the picture needs %zu\n",
      room.size(), needed);
}

// The buffering period SEI must come before the slices of its IDR picture. Each writer moves the
// start of `room` past what it wrote, and CheckRoom gets the same `with_sei`, so that it measures
// just what is written here.
Result WritePicture(const InstanceComp& instance, NalFraming framing, std::span<uint8_t>& room) {
  const bool with_sei = instance.frameResult.meta.idrFlag && instance.params.writeVuiAndHrd;
  JVT_TRY(CheckRoom(instance, framing, with_sei, room));
  if (with_sei) JVT_TRY(JVTLibCompWriteBufferingPeriodSei(*instance.core, framing, room));
  return JVTLibCompWriteNalUnits(framing, instance.frameResult, room);
}

Result PutOutPicture(InstanceComp& instance, NalFraming framing, EncodeOutput& output) {
  const CompFrameResult& picture = instance.frameResult;
  std::span<uint8_t> room = output.buffer;
  if (picture.coded) {
    // Caught here as well as in JVTLibCompEncodeFrame: an exception that went straight to the
    // outer catch would skip the marking of the lost reference.
    const Result written = CatchOutOfMemory([&] { return WritePicture(instance, framing, room); });
    // No decoder will have this picture to predict from.
    if (Failed(written) && picture.meta.referenceFlag) instance.core->referenceLost = true;
    JVT_TRY(written);
  }
  // With 100000 bytes in the buffer and 60000 left in `room`, the size is 40000. A picture that
  // was only analysed leaves `room` whole, which gives 0, but its metadata still goes out.
  output.size = output.buffer.size() - room.size();
  output.metaData = picture.meta;
  return Result::kOk;
}

// The caller's stored picture stands in for the one that was not coded.
Result KeepPicture(InstanceComp& instance, EncodeOutput& output) {
  const MPMetaData& frames = instance.multiPass->metaData();
  // The number of pictures already added in this pass is this one's place in coding order. If
  // display order 0 1 2 3 is coded as 0 3 1 2, then with one picture added the caller must have
  // supplied index 3.
  const uint32_t index = frames.DisplayIndexOf(static_cast<int>(frames.framesAdded()));
  if (output.size == 0 || !output.metaData || output.metaData->displayIndex != index) {
    return Refuse(Result::kParamErr,
                  "{JVTLibCompEncodeFrame} frame %u of the last pass was not supplied\n", index);
  }
  // The core did not code this picture, so its planned QP is noted here on the core's behalf.
  instance.core->lastQps.Note(SliceTypeOf(frames.GetFrameType(index)),
                              instance.multiPass->qpPlan().GetFrameQp(index));
  output.reused = true;
  return Result::kOk;
}

void PutOutNothing(EncodeOutput& output) {
  output.size = 0;
  output.metaData.reset();
  output.reused = false;
}

Result EncodeStep(InstanceComp& instance, const rateParams& rate, const SourcePicture* source,
                  NalFraming framing, EncodeOutput& output) {
  // Feeding comes first, so that a picture which completes a run can be coded in the same call.
  JVT_TRY(FeedCore(instance, rate, source));
  JVT_TRY(RunCore(instance, rate));
  switch (instance.frameResult.status) {
    case FrameStatus::kNoneReady:
      // Not a failure: the pictures so far are still held back. It returns at once because there
      // is no metadata to add to the pass.
      PutOutNothing(output);
      return Result::kOk;
    case FrameStatus::kTaken:
      JVT_TRY(PutOutPicture(instance, framing, output));
      break;
    case FrameStatus::kKept:
      JVT_TRY(KeepPicture(instance, output));
      break;
  }
  // Metadata is present in both remaining cases: PutOutPicture sets it and KeepPicture refuses
  // without it. Adding comes last, as KeepPicture counts the pictures added before its own.
  return instance.multiPass ? instance.multiPass->AddFrame(*output.metaData) : Result::kOk;
}

}  // namespace

Result JVTLibCompEncodeFrame(InstanceComp& instance, const rateParams* rate,
                             const SourcePicture* source, NalFraming framing,
                             EncodeOutput& output) {
  if (!instance.precompressor) {  // No pass is coding.
    PutOutNothing(output);
    output.framesPending = false;
    // A drain succeeds with nothing pending, so the caller's usual loop ends at once.
    return source ? Result::kParamErr : Result::kOk;
  }
  // Only this flag is cleared before the step; `size` and `metaData` may describe the stored
  // picture that KeepPicture has to check.
  output.reused = false;
  const Result result = CatchOutOfMemory([&] {
    if (source && !rate) return Result::kParamErr;
    return EncodeStep(instance, rate ? *rate : rateParams{}, source, framing, output);
  });
  if (Failed(result)) PutOutNothing(output);
  // Worked out after failures too, so the caller knows whether to go on draining. Pictures can
  // wait in the look-ahead or, already typed, in the core.
  output.framesPending =
      instance.precompressor->HasPendingFrames() || HasFramesToEncode(instance.core->refStore);
  return result;
}

}  // namespace jvt
