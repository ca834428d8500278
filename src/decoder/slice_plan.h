// Which slices of a sample are decoded, and which macroblocks each of them may write.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "decoder/headers/parameter_set_table.h"
#include "decoder/slice_job.h"

namespace jvt {

// Slice jobs share a picture without locks, so their ranges must not overlap whatever the stream
// says. All headers are therefore read before the first job starts.
class SlicePlan {
 public:
  // Throws std::bad_alloc.
  SlicePlan(int width_in_mbs, int height_in_mbs);

  // Makes a job of each slice, in order, but for those whose header cannot be read, whose SPS has
  // another picture size, or which start where an earlier one does. A PPS among `units` is stored
  // in its turn. Allocates only for more slices than any picture had before; throws std::bad_alloc.
  void PrepareJobs(ParameterSetTable& sets, std::span<const std::span<uint8_t>> units);

  std::span<SliceDecodeJob> Jobs() { return jobs_; }
  std::span<const SliceDecodeJob> Jobs() const { return jobs_; }

  // Once the jobs have run: calls `visit(first, end)` for each run of macroblocks that none of them
  // has decoded.
  template <typename Visit>
  void ForEachUncoveredRange(Visit visit) const {
    if (const int lowest = NextSliceStart(0); lowest > 0) visit(0, lowest);
    for (const SliceDecodeJob& job : jobs_) {
      if (job.nextMb < job.endMb) visit(job.nextMb, job.endMb);
    }
  }

 private:
  Result ReadSlice(const ParameterSetTable& sets, std::span<const uint8_t> unit,
                   SliceDecodeJob& job) const;
  int NextSliceStart(int mb_addr) const;

  int width_in_mbs_;
  int height_in_mbs_;
  std::vector<SliceDecodeJob> jobs_;
  std::vector<uint8_t> starts_slice_;  // By macroblock: 1 or 0.
};

}  // namespace jvt
