/*
 * Numbers source frames as they arrive and later picks them in coding order. InsertSourceFrame
 * files a frame in the current group with its order count and frame number.
 * SelectNextFrameToEncode takes the next one from the oldest group, builds its reference lists and
 * marks it as coded. That mark drives the order, since it can release B pictures that were waiting
 * for the frame.
 */
#include "encoder/coding_order.h"

#include <algorithm>

#include "encoder/frame_data.h"

namespace jvt {
namespace {

// Frames lie in their group in display order, so the first match has the lowest order count.
template <typename Predicate>
Frame* FindFirst(const Gop& gop, Predicate matches) {
  const auto pictures = gop.Pictures();
  const auto found = std::find_if(pictures.begin(), pictures.end(),
                                  [&](const Frame* frame) { return matches(frame->pixInfo); });
  return found != pictures.end() ? *found : nullptr;
}

Frame* PickPendingRefFrame(const Gop& gop) {
  return FindFirst(gop, [](const PixInfo& info) { return !info.isDecoded && info.isReference; });
}

Frame* FindCodedRefFrameAfter(const Gop& gop, int poc) {
  return FindFirst(
      gop, [poc](const PixInfo& info) { return IsDecodedReference(info) && info.poc > poc; });
}

Frame* PickNextFrame(const Gop& gop) {
  Frame* const anchor = PickPendingRefFrame(gop);
  if (anchor && anchor->pixInfo.isIdr) return anchor;
  Frame* const b = PickPendingNonRefFrame(gop);
  // With I0 B1 P2 in display order, B1 has no coded reference after it once I0 is done, so P2 goes
  // first and B1 next. If P2 has not arrived, the result is null.
  return b && FindCodedRefFrameAfter(gop, b->pixInfo.poc) ? b : anchor;
}

int NextReferenceFrameNum(int poc, Gop& gop, const RefStore& store) {
  // At the highest number the stored ones are wrapped first. With a mask of 15, the number after
  // 15 is 0.
  if (gop.prevRefFrameNum == store.frameNumMask) BufMgtWrapFrameNums(store.frameNumMask + 1, gop);
  gop.prevRefFrameNum = (gop.prevRefFrameNum + 1) & store.frameNumMask;
  gop.latestRefPoc = poc;
  return gop.prevRefFrameNum;
}

// A B picture takes the number after that of the anchor which follows it in display order.
int NonReferenceFrameNum(int poc, const Gop& gop, const RefStore& store) {
  // If I0 has number 0, B1 arrives before its anchor P2 and takes 0 + 2, leaving 1 for P2. If the
  // latest reference already lies after the B picture, its number is counted and 1 is enough.
  return (gop.prevRefFrameNum + (poc > gop.latestRefPoc ? 2 : 1)) & store.frameNumMask;
}

}  // namespace

void InitEncoderRefStore(const SeqParamSet& sps, int num_non_ref_frames, RefStore& store) {
  BufMgtApplySps(sps, store);
  store.numNonRefFrames = num_non_ref_frames;
  BufMgtReset(store);
}

Result InsertSourceFrame(Frame& frame, RefStore& store) {
  PixInfo& info = frame.pixInfo;
  JVT_TRY(BufMgtStartGop(info.isIdr, store));
  JVT_TRY(BufMgtInsertPicture(frame, store));
  Gop& gop = *store.currentGop;
  info.isDecoded = info.outputDone = false;
  // Order counts go up by 2 a frame, as H.264 counts fields: display index 3 gives 6.
  info.poc = static_cast<int>(2 * frame.encoder->displayIndex);
  info.frameNumWrap = info.isReference ? NextReferenceFrameNum(info.poc, gop, store)
                                       : NonReferenceFrameNum(info.poc, gop, store);
  return Result::kOk;
}

Frame* SelectNextFrameToEncode(RefStore& store) {
  if (!store.oldestGop) return nullptr;
  // The current group keeps its references even when it has run dry: more frames may follow.
  BufMgtRetireFinishedGops(store);
  // Looks in the oldest group alone, so a later group waits until those before it are retired.
  Frame* const frame = PickNextFrame(*store.oldestGop);
  if (!frame) return nullptr;
  PixInfo& info = frame->pixInfo;
  store.refLists.MakeRefLists(info.sliceType, *frame, *store.oldestGop, store.numRefFrames);
  // Set before the caller has coded the frame, so the caller must code the frames in the order in
  // which it gets them.
  info.isDecoded = info.outputDone = true;
  return frame;
}

Frame* PickPendingNonRefFrame(const Gop& gop) {
  return FindFirst(gop, [](const PixInfo& info) { return !info.isDecoded && !info.isReference; });
}

bool HasFramesToEncode(const RefStore& store) {
  return std::any_of(store.gops.begin(), store.gops.end(), BufMgtGopHasPendingOutput);
}

}  // namespace jvt
