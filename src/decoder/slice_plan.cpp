/*
 * Turns the units of a sample into slice jobs with disjoint macroblock ranges. PrepareJobs makes a
 * first pass that reads the headers and marks where slices start, and a second that ends each job
 * at the next mark. ReadSlice checks a slice against the marks made so far.
 */
#include "decoder/slice_plan.h"

#include <algorithm>

#include "decoder/headers/slice_header_parser.h"

namespace jvt {

SlicePlan::SlicePlan(int width_in_mbs, int height_in_mbs)
    : width_in_mbs_(width_in_mbs),
      height_in_mbs_(height_in_mbs),
      starts_slice_(width_in_mbs * height_in_mbs) {}

void SlicePlan::PrepareJobs(ParameterSetTable& sets, std::span<const std::span<uint8_t>> units) {
  jobs_.clear();
  std::ranges::fill(starts_slice_, 0);
  for (const std::span<const uint8_t> unit : units) {
    if (NalUnitTypeOf(unit) == NalUnitType::kPps) {
      (void)sets.StorePicParamSet(unit);  // If it is bad, the earlier set stays in force.
      continue;
    }
    SliceDecodeJob job;
    // A rejected slice leaves no mark, so the range of the slice before it extends over its
    // macroblocks.
    if (Failed(ReadSlice(sets, unit, job))) continue;
    job.sliceIndex = static_cast<int>(jobs_.size());
    job.nextMb = job.header.first_mb_in_slice;
    starts_slice_[job.nextMb] = 1;
    jobs_.push_back(job);
  }
  // Needs all the marks, as slices need not come in address order. Starts at 0, 40 and 80 in a
  // picture of 99 macroblocks give ends of 40, 80 and 99. The + 1 steps over the job's own mark.
  for (SliceDecodeJob& job : jobs_) job.endMb = NextSliceStart(job.nextMb + 1);
}

Result SlicePlan::ReadSlice(const ParameterSetTable& sets, std::span<const uint8_t> unit,
                            SliceDecodeJob& job) const {
  InitBitReader(unit, job.reader);
  JVT_TRY(PullSliceHeader(job.reader, sets, job.header));
  const auto [sps, pps] = sets.FindActiveSets(job.header.pic_parameter_set_id);
  // Comes before the lookup below, because starts_slice_ is sized for this picture size.
  if (sps->PicWidthInMbs() != width_in_mbs_ || sps->PicHeightInMbs() != height_in_mbs_) {
    return Result::kUnsupported;
  }
  job.sps = sps;
  job.pps = *pps;
  return starts_slice_[job.header.first_mb_in_slice] ? Result::kBadData : Result::kOk;
}

// The first macroblock from `mb_addr` on at which a slice starts; else the size of the picture.
int SlicePlan::NextSliceStart(int mb_addr) const {
  const auto start = std::find(starts_slice_.begin() + mb_addr, starts_slice_.end(), 1);
  return static_cast<int>(start - starts_slice_.begin());
}

}  // namespace jvt
