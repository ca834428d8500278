/*
 * Moves frames through a ring of Gops by way of two pointers: currentGop steps on when an IDR
 * picture opens a Gop, and oldestGop follows once nothing in its Gop waits for output.
 * BufMgtApplySps has to set the window first, and BufMgtStartGop has to open a Gop before
 * BufMgtInsertPicture may append. Output only marks a picture; a later retirement or flush lets go
 * of it.
 */
#include "core/store/ref_store.h"

#include <algorithm>
#include <cassert>

#include "platform/diagnostics.h"

namespace jvt {
namespace {

Result RetireWithinGop(Gop& gop, int max_refs) {
  // A failed window is reported only after the drop, so pictures no longer needed leave the Gop
  // either way.
  const Result window = SlidingWindowRefFrames(gop, max_refs);
  BufMgtDropGopPictures(false, gop);
  return window;
}

}  // namespace

void BufMgtApplySps(const SeqParamSet& sps, RefStore& store) {
  store.numRefFrames = std::max(sps.num_ref_frames, 1);
  // MaxFrameNum is a power of two, so masking wraps: with 16 the mask is 15, and a picture number
  // of -1 becomes 15.
  store.frameNumMask = sps.MaxFrameNum() - 1;
}

void BufMgtReset(RefStore& store) {
  store.gops.fill({});
  store.currentGop = store.oldestGop = nullptr;
  store.refLists = {};
  store.lastReference = nullptr;
}

void InitDecoderRefStore(const SeqParamSet& sps, RefStore& store) {
  BufMgtApplySps(sps, store);
  BufMgtReset(store);
}

void BufMgtAdvanceGop(Gop*& gop, RefStore& store) {
  gop = gop && gop != &store.gops.back() ? gop + 1 : store.gops.data();
}

void BufMgtRetireFinishedGops(RefStore& store) {
  // Before the first picture both pointers are null and therefore equal, which ends the loop
  // before anything is dereferenced.
  while (store.oldestGop != store.currentGop && !BufMgtGopHasPendingOutput(*store.oldestGop)) {
    BufMgtDropGopPictures(true, *store.oldestGop);
    BufMgtAdvanceGop(store.oldestGop, store);
  }
}

Result BufMgtStartGop(bool is_idr, RefStore& store) {
  if (store.currentGop && !is_idr) return Result::kOk;
  BufMgtRetireFinishedGops(store);
  Gop* next = store.currentGop;
  BufMgtAdvanceGop(next, store);
  // Pictures here mean that the ring has come round to a Gop with output still pending.
  if (next->numPics != 0) return Refuse(Result::kBadData, "New Gop not empty\n");
  *next = {};
  store.currentGop = next;
  if (!store.oldestGop) store.oldestGop = next;
  return Result::kOk;
}

Result BufMgtInsertPicture(Frame& frame, RefStore& store) {
  assert(store.currentGop);
  Gop& gop = *store.currentGop;
  if (gop.numPics == Gop::kCapacity) return Refuse(Result::kBadData, "Gop is full\n");
  frame.refStoreBusy = true;
  gop.pics[gop.numPics++] = &frame;
  return Result::kOk;
}

Result BufMgtRetirePictures(RefStore& store) {
  if (!store.currentGop) return Result::kOk;
  BufMgtRetireFinishedGops(store);
  // The encoder may still be coding the oldest Gop while it fills the current one.
  if (store.oldestGop != store.currentGop) {
    JVT_TRY(RetireWithinGop(*store.oldestGop, store.numRefFrames));
  }
  return RetireWithinGop(*store.currentGop, store.numRefFrames);
}

void BufMgtFlushGops(RefStore& store) {
  for (Gop& gop : store.gops) BufMgtDropGopPictures(true, gop);
}

Frame* BufMgtNextOutputPicture(RefStore& store) {
  if (!store.oldestGop) return nullptr;
  BufMgtRetireFinishedGops(store);
  Frame* frame = BufMgtLowestPocPending(*store.oldestGop);
  if (frame) frame->pixInfo.outputDone = true;
  return frame;
}

Frame* BufMgtFindPicture(uint32_t pic_id, const RefStore& store) {
  if (!store.oldestGop) return nullptr;
  for (Frame* frame : store.oldestGop->Pictures()) {
    if (frame->pixInfo.picId == pic_id && !frame->pixInfo.nonExisting) return frame;
  }
  return nullptr;
}

}  // namespace jvt
