/*
 * Decodes one picture at a time in fixed stages: it parses the slices into a plan, starts a frame
 * in the store, decodes the slices as jobs on a thread pool, conceals what they missed and runs
 * the loop filter. Each job borrows a context, builds its own reference lists and leaves its
 * result in its own record. The store may change only before the jobs start or after they end.
 * Failed slices are counted as damage, and while decoding only lack of memory reaches the caller
 * as an error.
 */
#include "decoder/decoder_engine.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "core/frame_pool.h"
#include "core/store/picture_start.h"
#include "core/store/ref_lists.h"
#include "core/store/ref_store.h"
#include "decoder/concealment.h"
#include "decoder/slice_data.h"
#include "decoder/slice_plan.h"
#include "mc/half_sample_cache.h"
#include "platform/processor.h"
#include "platform/semaphore.h"
#include "platform/thread_pool.h"
#include "recon/deblock/loop_filter.h"

namespace jvt {
namespace {

// The slice contexts, which the jobs borrow in turn. With one for each thread, one is always free.
class SliceContextPool {
 public:
  SliceContextPool(int count, int width_in_mbs) : busy_(count) {
    for (int i = 0; i < count; ++i) {
      // The index handed over is the position in the vector, and GiveBack relies on the two being
      // equal.
      contexts_.push_back(CreateSliceDecoderContext(width_in_mbs, i));
    }
  }
  ~SliceContextPool() { std::ranges::for_each(contexts_, DestroySliceDecoderContext); }

  // The lowest free one, so that pictures of few slices keep to the same few motion buffers.
  SliceDecoderContext& Borrow() {
    const ScopedLock lock(lock_);
    const auto free = std::find(busy_.begin(), busy_.end(), false);
    assert(free != busy_.end());
    *free = true;
    return *contexts_[free - busy_.begin()];
  }

  void GiveBack(const SliceDecoderContext& context) {
    // vector<bool> packs its flags into shared words, so clearing even one's own flag needs the
    // lock.
    const ScopedLock lock(lock_);
    busy_[context.index] = false;
  }

 private:
  std::vector<std::unique_ptr<SliceDecoderContext>> contexts_;
  std::vector<bool> busy_;
  SemaphoreObject lock_;  // Guards busy_, and is never held while a slice is decoded.
};

}  // namespace

// While the slice jobs run, all of it but the slice contexts, the jobs' own records and their own
// macroblocks of the current frame and of the loop filter is only read.
struct DecoderEngine {
  DecoderEngine(ParameterSetTable& parameter_sets, int width_in_mbs, int height_in_mbs,
                int thread_count, DecoOptions option_word)
      : sets(parameter_sets),
        options(option_word),
        loopFilter(LoopFilterInit(width_in_mbs, height_in_mbs)),
        plan(width_in_mbs, height_in_mbs),
        sliceContexts(thread_count, width_in_mbs),
        pool(ThreadPoolCreate(thread_count)) {}
  ~DecoderEngine() { ThreadPoolDestroy(pool); }

  ParameterSetTable& sets;
  const DecoOptions options;
  FreeFrameList frameList;
  RefStore refStore;
  std::unique_ptr<LoopFilterContext> loopFilter;
  SlicePlan plan;
  SliceContextPool sliceContexts;
  std::unique_ptr<ThreadPool> pool;
  std::vector<uint16_t> refreshedList;
  std::vector<uint16_t> skippedList;
  DecodeDamage damage;
};

namespace {

Result DecodeSlice(DecoderEngine& engine, Frame& frame, SliceDecodeJob& job,
                   SliceDecoderContext& context) {
  const SliceHeader& header = job.header;
  // Stored before the lists, which may fail: concealment assigns its macroblocks to the last
  // slice, so the filter needs that slice's settings even if it is not decoded.
  JVT_TRY(LoopFilterStoreSliceParams(
      *engine.loopFilter, job.sliceIndex, header.disable_deblocking_filter_idc,
      header.slice_alpha_c0_offset_div2, header.slice_beta_offset_div2));
  BufMgtRefLists lists;
  JVT_TRY(BufMgtReorderRefLists(header, engine.refStore, frame, lists));

  MbContext& mb = context.mb;
  SetMbContextFrame(frame, mb);
  mb.refList = lists.refFrameList;
  mb.numRefActive = lists.activeSize;
  BuildRefIdMaps(mb);
  mb.mbRecordGrid = engine.loopFilter->mbRecordGrid.data();
  return DecodeSliceData(job, context, *engine.loopFilter);
}

void RunDecodeSliceJob(DecoderEngine& engine, Frame& frame, SliceDecodeJob& job) {
  SliceDecoderContext& context = engine.sliceContexts.Borrow();
  // A failed slice returns its Result here, so its context is given back like that of a good one.
  job.result = DecodeSlice(engine, frame, job, context);
  engine.sliceContexts.GiveBack(context);
}

// Makes every allocation that the picture needs outside the frame pool, so that a picture that has
// started is also completed.
void PreparePicture(DecoderEngine& engine, std::span<const std::span<uint8_t>> units) {
  engine.plan.PrepareJobs(engine.sets, units);
  const size_t count = engine.plan.Jobs().size();
  LoopFilterBeginPicture(*engine.loopFilter, static_cast<int>(count));
  // ReportSlices adds at most one entry per job and clear() keeps the capacity, so after this
  // reserve its push_back does not allocate.
  if (engine.options & kDecoOptionReportRefreshed) engine.refreshedList.reserve(count);
  if (engine.options & kDecoOptionReportSkipped) engine.skippedList.reserve(count);
}

// A picture may begin with an I slice and go on with slices that find no reference. If none can be
// made up either, those slices fail and are concealed.
Result EnsureReferences(DecoderEngine& engine, const Frame& frame) {
  // Job 0 is left out because BufMgtStartPicture has already served its header; there must be at
  // least one job. A made-up reference changes the store, hence a pass before the jobs instead of
  // inside them.
  for (const SliceDecodeJob& job : engine.plan.Jobs().subspan(1)) {
    JVT_TRY(BufMgtEnsureReference(engine.frameList, job.header, frame, engine.refStore));
  }
  return Result::kOk;
}

void FilterPicture(DecoderEngine& engine, Frame& frame) {
  if (LoopFilterHasEnabledSlice(*engine.loopFilter)) {
    LoopFilterRunPicture(*engine.loopFilter, frame.picture, frame.motionRecords, *engine.pool);
  } else {
    LoopFilterClearMbMasks(*engine.loopFilter);
  }
}

void ReportSlices(DecoderEngine& engine) {
  engine.refreshedList.clear();
  engine.skippedList.clear();
  for (const SliceDecodeJob& job : engine.plan.Jobs()) {
    const auto first_mb = static_cast<uint16_t>(job.header.first_mb_in_slice);
    if (job.refreshed && engine.options & kDecoOptionReportRefreshed) {
      engine.refreshedList.push_back(first_mb);
    }
    if (job.skipped && engine.options & kDecoOptionReportSkipped) {
      engine.skippedList.push_back(first_mb);
    }
    // DecodePictureSlices has counted the slice units in advance: of 4 units with 3 good jobs, 4 -
    // 3 leaves 1. A unit that got no job stays counted.
    if (!Failed(job.result)) --engine.damage.failedSlices;
  }
}

Result DecodePicture(DecoderEngine& engine, std::span<const std::span<uint8_t>> units,
                     uint32_t picture_id) {
  PreparePicture(engine, units);
  const std::span<SliceDecodeJob> jobs = engine.plan.Jobs();
  if (jobs.empty()) return Result::kBadData;

  Frame* frame = nullptr;
  RefStore& store = engine.refStore;
  // The last point at which the picture is given up. There is no early return after it, so the
  // frame now in the store gets concealed and filtered even when slices fail.
  JVT_TRY(BufMgtStartPicture(*jobs[0].sps, jobs[0].header, engine.frameList, store, frame));
  frame->pixInfo.picId = picture_id;
  // Held until the end, since slices that do have references can still be decoded.
  const Result references = EnsureReferences(engine, *frame);

  ThreadPoolRunJobs(*engine.pool, static_cast<int>(jobs.size()),
                    [&](int index) { RunDecodeSliceJob(engine, *frame, jobs[index]); });

  // lastReference still names an earlier picture here. Concealment comes before the filter because
  // it notes its macroblocks there.
  engine.damage.concealedMbs +=
      ConcealUncoveredMbs(engine.plan, store.lastReference, *frame, *engine.loopFilter);
  FilterPicture(engine, *frame);
  ReportSlices(engine);
  // Set only now, or the picture would have served as its own source for concealment. A
  // non-reference picture leaves the earlier source in place.
  if (frame->pixInfo.isReference) store.lastReference = frame;
  return references;
}

}  // namespace

void DestroyDecoderEngine(DecoderEngine* engine) {
  if (!engine) return;
  LoopFilterFree(engine->loopFilter);
  delete engine;
}

Result CreateDecoderEngine(ParameterSetTable& sets, int thread_count, DecoOptions options,
                           DecoderEnginePtr& engine) {
  engine.reset();
  if (thread_count <= 0) thread_count = GetProcessorCount();
  ChooseKernelForm();
  return CatchOutOfMemory([&] {
    const SeqParamSet& sps = sets.FirstSeqParamSet();
    // `made` is moved out only at the very end, so after a failure `engine` stays null and the
    // partly built one is freed.
    DecoderEnginePtr made(
        new DecoderEngine(sets, sps.PicWidthInMbs(), sps.PicHeightInMbs(), thread_count, options));
    InitDecoderRefStore(sps, made->refStore);
    // Frames hold whole macroblocks: a 1920x1080 picture has 120 by 68 of them and takes
    // 1920x1088. sliceContextCount matches the context pool, whose indexes stay below
    // thread_count.
    JVT_TRY(made->frameList.Init(1, {.width = kMbSize * sps.PicWidthInMbs(),
                                     .height = kMbSize * sps.PicHeightInMbs(),
                                     .sliceContextCount = thread_count,
                                     .outfit = AttachHalfSampleCache}));
    engine = std::move(made);
    return Result::kOk;
  });
}

Result DecodePictureSlices(DecoderEngine& engine, std::span<const std::span<uint8_t>> units,
                           uint32_t picture_id) {
  if (units.empty()) return Result::kOk;
  // Each slice counts as failed until its job has succeeded.
  engine.damage.failedSlices += std::ranges::count_if(units, IsSliceUnit);
  const Result result = CatchOutOfMemory([&] { return DecodePicture(engine, units, picture_id); });
  // A picture refused with kBadData yields kOk here; its slices remain in failedSlices, which is
  // how the caller learns of it.
  return result == Result::kOutOfMemory ? result : Result::kOk;
}

RefStore& GetRefStore(DecoderEngine& engine) { return engine.refStore; }

std::span<const uint16_t> RefreshedSlices(const DecoderEngine& engine) {
  return engine.refreshedList;
}

std::span<const uint16_t> SkippedSlices(const DecoderEngine& engine) { return engine.skippedList; }

DecodeDamage DamageSoFar(const DecoderEngine& engine) { return engine.damage; }

}  // namespace jvt
