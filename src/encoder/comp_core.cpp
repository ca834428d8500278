/*
 * Builds and tears down an encoder core, gives out its source frames and writes its parameter sets
 * as NAL units. CompNew settles the parameters first, because the core keeps a constant copy of
 * them; it then makes the core, its frames and, if wanted, its rate control, and hands the core
 * over only when all of that has worked. Frames then go from CompGetFreeFrame to the caller and
 * come back through CompAddFrame into the reference store. The three header writers share one
 * helper that narrows the caller's buffer.
 */
#include "encoder/comp_core.h"

#include <algorithm>

#include "encoder/coding_order.h"
#include "encoder/headers/parameter_set_writer.h"
#include "platform/processor.h"

namespace jvt {
namespace {

// The slow decisions get a thread more than there are processors: their slices differ so much in
// work that a processor would otherwise often idle.
int ThreadCountFor(const compParams& params) {
  // A positive request is taken as it is, even above the processor count.
  if (params.numberOfThreads > 0) return params.numberOfThreads;
  const bool fast =
      params.interDecision == InterDecision::kFast || IsQuickIntraDecision(params.intraDecision);
  return GetProcessorCount() + (fast ? 0 : 1);
}

// The look-ahead's window, the group that waits in the store, and the references.
int InitialFrameCount(const CompCore& core) {
  // With no look-ahead or look-behind, one B picture and two reference frames this gives 0 + 0 + 2
  // + 2 + 1 = 5.
  const compParams& params = core.params;
  return params.precompLookAhead + params.precompExtraLookBehind + 2 * params.num_non_ref_frames +
         core.stream.sps.num_ref_frames + 1;
}

// Rate control plans from key frame to key frame, so it needs their periods in frames.
void FitRateWindowToKeyFrames(compParams& params) {
  // A period already set in frames wins; 0 and kIntervalNotSet both count as open. Two seconds at
  // 30 frames per second become 60. The cap keeps the later cast to int in range, and a product
  // that is not positive gives 0.
  const auto settle = [&](uint32_t& frames, float seconds) {
    if (frames != 0 && frames != kIntervalNotSet) return;
    const double product = seconds * params.initialFramesPerSec;
    frames = product > 0 ? static_cast<uint32_t>(std::min(product, 1.0 * INT32_MAX)) : 0;
  };
  settle(params.idrIntervalInFrames, params.idrIntervalInSecs);
  settle(params.ifrmIntervalInFrames, params.ifrmIntervalInSecs);
  uint32_t period = params.idrIntervalInFrames;
  if (params.ifrmIntervalInFrames > 0) period = std::min(period, params.ifrmIntervalInFrames);
  if (int64_t{period} < params.numFrmsToCode) params.numFrmsToCode = static_cast<int>(period);
}

Result CreateFrames(CompCore& core) {
  const compParams& params = core.params;
  // Each frame is outfitted for as many slice contexts as the pool has threads, the same count
  // that sized sliceContextPool, so the thread pool must exist by now.
  JVT_TRY(core.frameList.Init(InitialFrameCount(core),
                              {.width = params.width,
                               .height = params.height,
                               .sliceContextCount = core.threadPool->ThreadCount(),
                               .outfit = OutfitEncoderFrame}));
  core.psnrFrame = CreateFrame({.width = params.width, .height = params.height});
  return Result::kOk;
}

void StartRateControl(RateControlFactory make_rate_control, CompCore& core) {
  const compParams& params = core.params;
  core.rcState = make_rate_control(params);
  // Without the picture-level bit the limit gets no budget here, even if other rate control bits
  // are set.
  if (params.rcType & kRcPictureLevel) {
    core.frameSizeLimit.SetBudget(params.initialBitsPerSec, params.initialFramesPerSec,
                                  params.limitFrameSizeInBits);
  }
}

// Overflow is checked once, after everything has been pushed. `buffer` is narrowed only on
// success, so after a failure it still spans the caller's whole memory.
template <typename Push>
Result WriteToBuffer(std::span<uint8_t>& buffer, Push push) {
  BitWriter writer(buffer);
  JVT_TRY(push(writer));
  if (writer.Overflowed()) return Result::kParamErr;
  buffer = writer.Bytes();
  return Result::kOk;
}

Result WriteSPSToBuffer(const SeqParamSet& sps, std::span<uint8_t>& buffer) {
  return WriteToBuffer(buffer, [&](BitWriter& writer) { return PushParamSetSPS(sps, writer); });
}

Result WriteSEIToBuffer(const BufferingPeriodSei& sei, const HrdParameters& hrd,
                        std::span<uint8_t>& buffer) {
  // The lambda adds the Result that WriteToBuffer expects, which leaves overflow as the only
  // failure reported here.
  return WriteToBuffer(buffer, [&](BitWriter& writer) {
    Push_SEI_BufferingPeriod(sei, hrd, writer);
    return Result::kOk;
  });
}

}  // namespace

// Members are initialised in the order of their declaration, and several read earlier ones: the
// stream needs subFrames, the slice contexts need the thread pool, and the refresh positions need
// the SPS. Reordering the fields in the struct would break this.
CompCore::CompCore(const compParams& parameters)
    : params(parameters),
      subFrames(DetectSubFrameLayout(params)),
      stream(MakeStreamParameters(params, subFrames.has_value())),
      threadPool(ThreadPoolCreate(ThreadCountFor(params))),
      sliceContextPool(CreateSliceContextPool(threadPool->ThreadCount(), params)),
      loopFilterContext(LoopFilterInit(params.WidthInMbs(), params.HeightInMbs())),
      mbClassMap(CreateMbClassMap(params.WidthInMbs(), params.HeightInMbs())),
      intraRefreshPos(params.intraRefresh, stream.sps.PicSizeInMbs()) {
  InitEncoderRefStore(stream.sps, params.num_non_ref_frames, refStore);
}

// An rcType bit alone is not enough: a bit rate of 0, or a frame rate at or near 0, also leaves
// rate control off.
bool IsRateControlOn(const compParams& params) {
  return (params.rcType & (kRcPictureLevel | kRcMacroblockModel | kRcBitAlloc)) &&
         params.initialBitsPerSec > 0 && params.initialFramesPerSec > 1e-7;
}

Result CompNew(compParams& params, RateControlFactory make_rate_control,
               std::unique_ptr<CompCore>& core) {
  // The old core goes before the new one is built, so the two never hold memory together, and
  // `core` is null if anything below fails.
  CompDispose(core);
  ChooseKernelForm();
  const bool rate_control = make_rate_control && IsRateControlOn(params);
  // These changes must precede make_unique, which copies `params` for good. They reach the caller
  // even if building the core then fails.
  params.numberOfActiveRefIdx = ActiveReferenceCount(params);
  if (rate_control && !params.infiniteGOP && params.rcMotionHint) FitRateWindowToKeyFrames(params);

  return CatchOutOfMemory([&] {
    auto made = std::make_unique<CompCore>(params);
    JVT_TRY(CreateFrames(*made));
    if (rate_control) StartRateControl(make_rate_control, *made);
    core = std::move(made);
    return Result::kOk;
  });
}

void CompDispose(std::unique_ptr<CompCore>& core) {
  if (!core) return;
  // These calls work on members of the core, so they must come before the reset. The thread pool
  // is left to the destructor.
  LoopFilterFree(core->loopFilterContext);
  FreeMbClassMap(core->mbClassMap);
  FreeSliceJobTable(core->sliceJobTable);
  DestroySliceContextPool(core->sliceContextPool);
  core.reset();
}

Frame* CompGetFreeFrame(CompCore& core) {
  Frame* const frame = core.frameList.GetFreeFrame();
  if (frame) ResetEncoderFrame(*frame);
  return frame;
}

Result CompAddFrame(CompCore& core, Frame* frame) {
  return frame ? InsertSourceFrame(*frame, core.refStore) : Result::kOk;
}

Result CompGetSPS(const CompCore& core, std::span<uint8_t>& buffer) {
  return WriteSPSToBuffer(core.stream.sps, buffer);
}

Result CompGetPPS(const CompCore& core, std::span<uint8_t>& buffer) {
  return WriteToBuffer(buffer,
                       [&](BitWriter& writer) { return PushParamSetPPS(core.stream.pps, writer); });
}

Result CompGetBufferingPeriodSEI(const CompCore& core, std::span<uint8_t>& buffer) {
  // The HRD parameters come from the same SPS that CompGetSPS writes, because in H.264 they set
  // the length of the delay fields in this SEI.
  return WriteSEIToBuffer(core.stream.bufferingPeriodSei, core.stream.sps.vui.hrd, buffer);
}

}  // namespace jvt
