/*
 * Searches, counts and trims the pictures of a Gop for the code that marks, lists and outputs
 * them. The reference searches, the count and the sliding window see only decoded pictures, so the
 * current one stays out until it is marked as decoded. Removal compacts the array in place and
 * keeps insertion order, which settles ties in output. Clearing a reference mark leaves a picture
 * in its Gop, and dropping it is a separate step.
 */
#include "core/store/gop.h"

#include <algorithm>
#include <utility>

#include "platform/diagnostics.h"

namespace jvt {
namespace {

template <typename Predicate>
void DropPicturesIf(Gop& gop, Predicate drop) {
  // `kept` never passes the read position, so a write lands only on entries already visited.
  // Dropping B from A, B, C moves C to slot 1 and leaves numPics at 2.
  size_t kept = 0;
  for (Frame* frame : gop.Pictures()) {
    if (drop(*frame)) {
      frame->refStoreBusy = false;
    } else {
      gop.pics[kept++] = frame;
    }
  }
  gop.numPics = kept;
}

int CountReferences(const Gop& gop) {
  return static_cast<int>(std::ranges::count_if(
      gop.Pictures(), [](const Frame* frame) { return IsDecodedReference(frame->pixInfo); }));
}

}  // namespace

Frame* BufMgtFindShortTerm(const Gop& gop, int pic_num) {
  for (Frame* frame : gop.Pictures()) {
    const PixInfo& info = frame->pixInfo;
    if (IsShortTermReference(info) && info.frameNumWrap == pic_num) return frame;
  }
  return nullptr;
}

Frame* BufMgtFindLongTerm(const Gop& gop, int long_term_pic_num) {
  for (Frame* frame : gop.Pictures()) {
    const PixInfo& info = frame->pixInfo;
    if (IsLongTermReference(info) && info.longTermFrameIdx == long_term_pic_num) return frame;
  }
  return nullptr;
}

void BufMgtRemovePicture(Frame& frame, Gop& gop) {
  DropPicturesIf(gop, [&](const Frame& other) { return &other == &frame; });
}

void BufMgtDropGopPictures(bool all, Gop& gop) {
  DropPicturesIf(gop, [all](const Frame& frame) {
    return all || (frame.pixInfo.outputDone && !frame.pixInfo.isReference);
  });
}

bool BufMgtGopHasPendingOutput(const Gop& gop) {
  return std::ranges::any_of(gop.Pictures(),
                             [](const Frame* frame) { return !frame->pixInfo.outputDone; });
}

Frame* BufMgtLowestPocPending(const Gop& gop) {
  const bool reset_pending = gop.pendingMmco && HasMmco5(gop.pendingMmco->commands);
  const auto rank = [reset_pending](const Frame* frame) {
    // False sorts before true: with a reset pending, its picture at count 2 still ranks after a
    // decoded one at 40.
    return std::pair(reset_pending && !frame->pixInfo.isDecoded, frame->pixInfo.poc);
  };
  Frame* lowest = nullptr;
  for (Frame* frame : gop.Pictures()) {
    if (!frame->pixInfo.outputDone && (!lowest || rank(frame) < rank(lowest))) lowest = frame;
  }
  return lowest;
}

void BufMgtWrapFrameNums(int max_frame_num, Gop& gop) {
  for (Frame* frame : gop.Pictures()) {
    if (frame->pixInfo.isReference) frame->pixInfo.frameNumWrap -= max_frame_num;
  }
}

Result BufMgtCheckRefCount(const Gop& gop, int max_refs) {
  if (CountReferences(gop) <= max_refs) return Result::kOk;
  return Refuse(Result::kBadData, "MMCO error: number of refs too large\n");
}

Result SlidingWindowRefFrames(Gop& gop, int max_refs) {
  const int excess = CountReferences(gop) - max_refs;
  if (excess <= 0) return Result::kOk;

  PixInfo* oldest = nullptr;
  for (Frame* frame : gop.Pictures()) {
    PixInfo& info = frame->pixInfo;
    if (IsShortTermReference(info) && (!oldest || info.frameNumWrap < oldest->frameNumWrap)) {
      oldest = &info;
    }
  }
  if (!oldest) return Refuse(Result::kBadData, "Too many long term refs\n");
  oldest->isReference = false;
  // A larger excess also loses one picture before failing, so repeated calls make progress: 18
  // references against 16 fail once, then succeed.
  if (excess == 1) return Result::kOk;
  return Refuse(Result::kBadData, "SlidingWindowRefFrames:  too many ref frames\n");
}

}  // namespace jvt
