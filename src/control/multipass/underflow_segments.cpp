#include "control/multipass/underflow_segments.h"

#include <algorithm>

#include "platform/diagnostics.h"

namespace jvt {
namespace {

using Segments = std::vector<UnderflowSegment>;

// Segments this close are mended as one.
constexpr int kMergeDistance = 2;
// Segments of up to this many pictures are too short to pay for an intra picture on their own.
constexpr int kShortSegment = 20;

double Wait(const CPB& cpb, int unit) { return cpb.units()[unit].msecInCPB(); }
int UnitCount(const CPB& cpb) { return static_cast<int>(cpb.units().size()); }

// Walks back from the first late unit, staying above `bound`, to where the buffer was last close to
// full or stopped filling; a dip of a second or so does not stop the walk.
int FindSegmentStart(const CPB& cpb, int first_late, int bound) {
  constexpr int kLongestDip = 30;
  const double nearly_full = 0.9 * cpb.sizeInMs();
  int start = std::max(first_late - 1, 0);
  for (int unit = start - 1; unit > bound; --unit) {
    const double wait = Wait(cpb, unit);
    if (wait >= Wait(cpb, start)) start = unit;
    if (wait > nearly_full || start - unit > kLongestDip) break;
  }
  return start;
}

// Appends a segment for each run of late units from `first` on.
void FindUnderflowSegments_Helper(const CPB& cpb, int first, Segments& segments) {
  if (first >= UnitCount(cpb) - 1) {
    Diagnose("FindUnderflowSegments_Helper(): inconsistent indices\n");
    return;
  }
  bool in_run = false;
  for (int unit = first; unit < UnitCount(cpb); ++unit) {
    const double wait = Wait(cpb, unit);
    if (wait < 0 && !in_run) {
      const int bound = segments.empty() ? 0 : segments.back().range.end;
      segments.push_back({{FindSegmentStart(cpb, unit, bound), unit}, wait});
    } else if (in_run && wait < segments.back().worstMsecInCPB) {
      segments.back().range.end = unit;
      segments.back().worstMsecInCPB = wait;
    }
    in_run = wait < 0;
  }
}

std::optional<double> BigIFrameError(const CPB& cpb, const MPMetaData& frames,
                                     const Segments& segments) {
  int intra = 0;
  for (int unit = 0; unit < UnitCount(cpb); ++unit) intra += IsIntra(frames.TypeOf(unit));
  int late = 0;
  double late_bits = 0;
  for (const UnderflowSegment& segment : segments) {
    for (int unit = segment.range.start; unit <= segment.range.end; ++unit) {
      if (!IsIntra(frames.TypeOf(unit)) || Wait(cpb, unit) >= 0) continue;
      ++late;
      late_bits += cpb.units()[unit].bits;
    }
  }
  if (intra < 2 || late * 100.0 / intra < 40) return std::nullopt;
  // In percent of the buffer, beyond the 95 that an intra picture may take.
  const double excess = late_bits / late * 100 / cpb.sizeInBits() - 95;
  if (excess <= 0) return std::nullopt;
  return excess > 30 ? 69 : excess > 20 ? excess * 2.3f : excess > 10 ? excess * 1.6f : 10;
}

// One underflow delays everything after it. Mends the segments in the model, first to last, so that
// each of the others shows only what it causes itself.
void Separate(CPB& cpb, Segments& segments) {
  for (size_t settled = 1; segments.size() > settled; ++settled) {
    segments.resize(settled);
    const int next = segments.back().range.end + 1;
    cpb.ReplayFrom(next);
    FindUnderflowSegments_Helper(cpb, next, segments);
  }
}

void MergeNeighbours(Segments& segments) {
  Segments merged;
  for (const UnderflowSegment& segment : segments) {
    if (merged.empty() || segment.range.start - merged.back().range.end > kMergeDistance) {
      merged.push_back(segment);
      continue;
    }
    merged.back().range.end = segment.range.end;
    merged.back().worstMsecInCPB = std::min(merged.back().worstMsecInCPB, segment.worstMsecInCPB);
  }
  segments = std::move(merged);
}

bool HoldsIntraPicture(const MPMetaData& frames, FrameRange range) {
  for (int unit = range.start; unit <= range.end; ++unit) {
    if (IsIntra(frames.TypeOf(unit))) return true;
  }
  return false;
}

// Lets the pictures since the intra picture before help to save for the one in a short segment.
void ExtendShortIntraSegments(const MPMetaData& frames, Segments& segments) {
  for (size_t i = 0; i < segments.size(); ++i) {
    FrameRange& range = segments[i].range;
    if (range.Count() > kShortSegment || !HoldsIntraPicture(frames, range)) continue;
    const int earliest = i == 0 ? 0 : segments[i - 1].range.end + 1;
    const int old_start = range.start;
    while (range.start > earliest && !IsIntra(frames.TypeOf(range.start - 1))) --range.start;
    Diagnose("\nExtended final raw segment %zu by %d frames\n", i + 1, old_start - range.start);
  }
}

void PrintUnderflowSegments(const CPB& cpb, const Segments& segments, int skip_count) {
  Diagnose("%zu underflow segments from CPB:\n", segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    const FrameRange range = segments[i].range;
    Diagnose(
        "Underflow segment %zu: start (frame # %d, %.4f msec), end (frame # %d, %.4f msec), worst "
        "msecInCPB = %.4f\n",
        i, range.start + skip_count, Wait(cpb, range.start), range.end + skip_count,
        Wait(cpb, range.end), segments[i].worstMsecInCPB);
  }
}

}  // namespace

Underflows FindUnderflowSegments(CPB& cpb, const MPMetaData& frames, int skip_count) {
  Underflows found;
  FindUnderflowSegments_Helper(cpb, 0, found.segments);
  if (found.segments.empty()) return found;
  found.bigIError = BigIFrameError(cpb, frames, found.segments);
  Separate(cpb, found.segments);
  MergeNeighbours(found.segments);
  ExtendShortIntraSegments(frames, found.segments);
  MergeNeighbours(found.segments);
  PrintUnderflowSegments(cpb, found.segments, skip_count);
  return found;
}

}  // namespace jvt
