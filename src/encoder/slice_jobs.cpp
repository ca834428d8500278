#include "encoder/slice_jobs.h"

#include <algorithm>
#include <cassert>

#include "encoder/comp_core.h"
#include "encoder/slice_data.h"

namespace jvt {
namespace {

// More than 384 levels at the longest escape and 32 vectors take. Pages that no slice reaches
// cost nothing.
constexpr size_t kMaxMbBytes = 2048;
constexpr size_t kMaxSliceHeaderBytes = 64;

SliceRequest RequestFor(const CompCore& core, MbRange mbs) {
  const Frame& frame = *core.currentFrame;
  if (IsIntraSlice(frame.pixInfo.sliceType)) return {};
  return RequestForSlice(core.sliceFeedback, core.subFrames, core.params.slices, mbs.firstMb,
                         frame.encoder->frameFlags != 0);
}

void ReserveOutput(SliceJob& job) {
  const size_t needed = kMaxSliceHeaderBytes + kMaxMbBytes * job.mbs.mbCount;
  if (job.capacity >= needed) return;
  job.out = AllocAligned<uint8_t>(needed);
  job.capacity = needed;
}

void RunSliceJob(CompCore& core, SliceJob& job) {
  SliceEncoderContext& context = core.sliceContextPool.AcquireSliceContext();
  job.result = CatchOutOfMemory([&] { return EncodeSlice(core, context, job); });
  core.sliceContextPool.ReleaseSliceContext(context);
}

// `tagged` has the capacity, so the view that is returned stays valid.
std::span<uint8_t> AppendTaggedSlice(std::span<const uint8_t> unit, std::vector<uint8_t>& tagged) {
  const size_t size = kTaggedSliceHeaderBytes + unit.size();
  for (const int shift : {24, 16, 8, 0}) tagged.push_back(static_cast<uint8_t>(size >> shift));
  tagged.insert(tagged.end(), kSliceTag.begin(), kSliceTag.end());
  return {tagged.insert(tagged.end(), unit.begin(), unit.end()), unit.size()};
}

}  // namespace

SliceContextPool::SliceContextPool(int count, const compParams& params) {
  for (int index = 0; index < count; ++index) {
    contexts_.push_back(std::make_unique<SliceEncoderContext>(index, params));
    free_.push_back(contexts_.back().get());
  }
}

void DestroySliceContextPool(SliceContextPool& pool) {
  pool.free_.clear();
  pool.contexts_.clear();
}

SliceEncoderContext& SliceContextPool::AcquireSliceContext() {
  const ScopedLock lock(lock_);
  assert(!free_.empty());
  SliceEncoderContext& context = *free_.back();
  free_.pop_back();
  return context;
}

void SliceContextPool::ReleaseSliceContext(SliceEncoderContext& context) {
  const ScopedLock lock(lock_);
  free_.push_back(&context);
}

void BuildSliceJobTable(CompCore& core, int slice_count) {
  SliceJobTable& table = core.sliceJobTable;
  table.slices = SplitIntoSlices(core.stream.sps.PicSizeInMbs(), slice_count, core.params.slcCPU);
  table.jobs.resize(table.slices.size());
  for (int index = 0; SliceJob & job : table.jobs) {
    job.index = index++;
    job.mbs = table.slices[job.index];
    job.request = RequestFor(core, job.mbs);
    ReserveOutput(job);
  }
}

bool IsEverySliceForcedIntra(const CompCore& core) {
  const auto& jobs = core.sliceJobTable.jobs;
  return core.params.forceIntraInPB || std::all_of(jobs.begin(), jobs.end(), [](const auto& job) {
           return job.request.forceIntra && !job.request.skipSlice;
         });
}

Result EncodeSlices(CompCore& core, std::vector<uint8_t>& tagged_slices, NalUnitList& nal_units) {
  std::vector<SliceJob>& jobs = core.sliceJobTable.jobs;
  const int count = static_cast<int>(jobs.size());
  LoopFilterBeginPicture(*core.loopFilterContext, count);
  ThreadPoolRunJobs(*core.threadPool, count, [&](int index) { RunSliceJob(core, jobs[index]); });

  size_t size = 0;
  for (const SliceJob& job : jobs) {
    JVT_TRY(job.result);
    size += kTaggedSliceHeaderBytes + job.nalUnit.size();
  }
  tagged_slices.reserve(size);
  for (const SliceJob& job : jobs)
    nal_units.push_back(AppendTaggedSlice(job.nalUnit, tagged_slices));

  if (core.currentFrame->pixInfo.sliceType == SliceType::kP) {
    core.intraRefreshPos.Advance(core.sliceJobTable.slices);
  }
  return Result::kOk;
}

int64_t TextureBits(const SliceJobTable& table) {
  int64_t bits = 0;
  for (const SliceJob& job : table.jobs) bits += job.textureBits;
  return bits;
}

}  // namespace jvt
