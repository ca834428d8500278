/*
 * Codes a picture as parallel slice jobs and joins the results in slice order. BuildSliceJobTable
 * must come first: it divides the picture, settles the requests and sizes the output buffers,
 * after which EncodeSlices runs the jobs on the thread pool. Each job borrows a context and leaves
 * its results in its own table entry, so only the pool's free list is locked here. Joining and
 * padding wait until the jobs are done.
 */
#include "encoder/slice_jobs.h"

#include <algorithm>
#include <cassert>

#include "encoder/comp_core.h"
#include "encoder/entropy/bin_limit.h"
#include "encoder/entropy/slice_bound.h"
#include "encoder/slice_data.h"

namespace jvt {
namespace {

// An intra slice gets an empty request, so feedback cannot skip it.
SliceRequest RequestFor(const CompCore& core, MbRange mbs) {
  const Frame& frame = *core.currentFrame;
  if (IsIntraSlice(frame.pixInfo.sliceType)) return {};
  return RequestForSlice(core.sliceFeedback, core.subFrames, core.params.slices, mbs.firstMb,
                         frame.encoder->frameFlags != 0);
}

// Room for the most that the slice can take. Pages that it does not reach cost nothing.
void ReserveOutput(const AffineBound& slice_bytes, SliceJob& job) {
  const size_t needed = slice_bytes.For(job.mbs.mbCount);
  // Buffers only grow. The capacity is set after the allocation, so if that throws, it still
  // describes the old buffer.
  if (job.capacity >= needed) return;
  job.out = AllocAligned<uint8_t>(needed);
  job.capacity = needed;
}

void RunSliceJob(CompCore& core, SliceJob& job) {
  SliceEncoderContext& context = core.sliceContextPool.AcquireSliceContext();
  // Running out of memory becomes this job's result rather than an exception, so the context still
  // gets back to the pool.
  job.result = CatchOutOfMemory([&] { return EncodeSlice(core, context, job); });
  core.sliceContextPool.ReleaseSliceContext(context);
}

// `unit` and `zero_bytes` zeros after it. `tagged` has the capacity, so the view that is returned
// stays valid.
std::span<uint8_t> AppendTaggedSlice(std::span<const uint8_t> unit, size_t zero_bytes,
                                     std::vector<uint8_t>& tagged) {
  // The size covers the header and the zeros too, and goes out highest byte first: 300 is written
  // as 0, 0, 1, 44.
  const size_t size = kTaggedSliceHeaderBytes + unit.size() + zero_bytes;
  for (const int shift : {24, 16, 8, 0}) tagged.push_back(static_cast<uint8_t>(size >> shift));
  tagged.insert(tagged.end(), kSliceTag.begin(), kSliceTag.end());
  const auto payload = tagged.insert(tagged.end(), unit.begin(), unit.end());
  tagged.resize(tagged.size() + zero_bytes, 0);
  return {payload, unit.size() + zero_bytes};
}

// The jobs have all finished. Escaping only adds bytes, so most pictures are within the limit on
// their unescaped sizes, and need no look at their bytes.
int64_t CabacZeroWordsOf(const CompCore& core) {
  if (!core.stream.pps.entropy_coding_mode_flag) return 0;
  const std::vector<SliceJob>& jobs = core.sliceJobTable.jobs;
  const uint64_t bins = CabacBins(core.sliceJobTable);
  const int mbs = core.stream.sps.PicSizeInMbs();
  uint64_t bytes = 0;
  for (const SliceJob& job : jobs) bytes += job.nalUnit.size();
  if (CabacZeroWordsFor(bins, bytes, mbs) == 0) return 0;
  bytes = 0;
  for (const SliceJob& job : jobs) bytes += EscapedSize(job.nalUnit);
  return CabacZeroWordsFor(bins, bytes, mbs);
}

}  // namespace

SliceContextPool::SliceContextPool(int count, const compParams& params) {
  for (int index = 0; index < count; ++index) {
    // Each context has its own allocation, so the pointers in free_ hold while contexts_ grows.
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
  // The clamped split decides the number of jobs, not slice_count. Jobs that remain keep their
  // buffers; a smaller number destroys the surplus ones.
  table.jobs.resize(table.slices.size());
  const AffineBound slice_bytes = SliceNalUnitBytesBound(core.params);
  for (int index = 0; SliceJob & job : table.jobs) {
    job.index = index++;
    job.mbs = table.slices[job.index];
    job.request = RequestFor(core, job.mbs);
    ReserveOutput(slice_bytes, job);
  }
}

// Skipping wins over intra, so one skipped slice makes the answer false unless forceIntraInPB is
// set. The table must be built first, as all_of is true of no jobs.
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
    // The first failed slice in table order decides the result, before anything has been appended.
    JVT_TRY(job.result);
    size += kTaggedSliceHeaderBytes + job.nalUnit.size();
  }
  const size_t zero_bytes = kCabacZeroWordBytes * CabacZeroWordsOf(core);
  // reserve takes a total, so tagged_slices should arrive empty: growth while appending would
  // invalidate the views already in nal_units.
  tagged_slices.reserve(size + zero_bytes);
  for (const SliceJob& job : jobs) {
    const bool last = &job == &jobs.back();
    nal_units.push_back(AppendTaggedSlice(job.nalUnit, last ? zero_bytes : 0, tagged_slices));
  }

  // A failed picture returns earlier and leaves the refresh position where it was.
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

uint64_t CabacBins(const SliceJobTable& table) {
  uint64_t bins = 0;
  for (const SliceJob& job : table.jobs) bins += job.cabacBins;
  return bins;
}

}  // namespace jvt
