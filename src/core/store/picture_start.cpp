#include "core/store/picture_start.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "core/picture_fills.h"
#include "core/store/marking.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// The pool recycles only while it hands a frame out, so the concealment source is held just then.
Frame* TakeFrame(FreeFrameList& pool, const RefStore& store) {
  if (!store.lastReference) return pool.GetFreeFrame();
  const bool in_gop = std::exchange(store.lastReference->refStoreBusy, true);
  Frame* frame = pool.GetFreeFrame();
  store.lastReference->refStoreBusy = in_gop;
  return frame;
}

// Adds a short-term reference that no slice was coded for: grey, without motion and never output.
Result InsertMadeUpReference(int frame_num_wrap, std::optional<int> poc, FreeFrameList& pool,
                             RefStore& store) {
  Frame* frame = TakeFrame(pool, store);
  if (!frame) return Result::kOutOfMemory;
  JVT_TRY(BufMgtInsertPicture(*frame, store));
  frame->pixInfo = {.poc = poc.value_or(0),
                    .frameNumWrap = frame_num_wrap,
                    .isReference = true,
                    .isDecoded = true,
                    .outputDone = true,
                    .nonExisting = true,
                    .hasPoc = poc.has_value()};
  PictureBuffer& picture = frame->picture;
  if (picture.lumaPlane) FillPictureGrey(picture);
  for (int mb = 0; mb < picture.WidthInMbs() * picture.HeightInMbs(); ++mb) {
    frame->motionRecords.MarkIntraMb(mb);
  }
  return Result::kOk;
}

// Numbers the references as a picture with `frame_num` sees them, be it a reference itself or not.
void UpdateFrameNumWraps(int frame_num, RefStore& store) {
  for (Frame* frame : store.currentGop->Pictures()) {
    int& wrap = frame->pixInfo.frameNumWrap;
    wrap = FrameNumWrap(wrap & store.frameNumMask, frame_num, store);
  }
}

// Only a damaged stream has more references than the window can shed. Left in place, they would
// fail every picture up to the next IDR picture.
void RetireOrShedReferences(RefStore& store) {
  while (Failed(BufMgtRetirePictures(store))) {
    const std::span<Frame* const> pictures = store.currentGop->Pictures();
    const auto earliest = std::ranges::find_if(
        pictures, [](const Frame* frame) { return IsLongTermReference(frame->pixInfo); });
    if (earliest != pictures.end()) (*earliest)->pixInfo.isReference = false;
  }
}

void FinishPreviousPicture(RefStore& store) {
  // A failure is the previous picture's fault, and its message has been printed.
  (void)BufMgtExecuteMmcos(store);
  BufMgtMarkDecoded(store);
}

Result EnterGop(const SliceHeader& header, RefStore& store) {
  Gop* const previous = store.currentGop;
  JVT_TRY(BufMgtStartGop(header.IsIdr(), store));
  if (previous && header.IsIdr()) BufMgtUnmarkAll(*previous);
  if (header.long_term_reference_flag) store.currentGop->maxLongTermFrameIdx = 0;
  return Result::kOk;
}

// H.264 8.2.5.2.
Result BufMgtFillFrameNumGap(const SliceHeader& header, const SeqParamSet& sps, FreeFrameList& pool,
                             RefStore& store) {
  Gop& gop = *store.currentGop;
  if (header.IsIdr() || !sps.gaps_in_frame_num_value_allowed_flag ||
      header.frame_num == gop.prevRefFrameNum) {
    return Result::kOk;
  }
  // Of a gap that is longer than the window, the earlier frames would only slide out again.
  const int gap = (header.frame_num - gop.prevRefFrameNum - 1) & store.frameNumMask;
  for (int back = std::min(gap, store.numRefFrames); back > 0; --back) {
    const SliceHeader missing = {.nal_ref_idc = 1,
                                 .frame_num = (header.frame_num - back) & store.frameNumMask};
    std::optional<int> poc;
    if (sps.pic_order_cnt_type != 0) {
      JVT_TRY(BufMgtDecodePoc(missing, sps, gop.order));
      poc = gop.order.gopPoc;
    }
    UpdateFrameNumWraps(missing.frame_num, store);
    JVT_TRY(InsertMadeUpReference(missing.frame_num, poc, pool, store));
    gop.prevRefFrameNum = missing.frame_num;
    RetireOrShedReferences(store);
  }
  return Result::kOk;
}

void BufMgtSetPixInfo(const SliceHeader& header, int poc, PixInfo& info) {
  info = {.poc = poc,
          .frameNumWrap = header.frame_num,
          .longTermFrameIdx = header.long_term_reference_flag ? 0 : kNoLongTermIdx,
          .sliceType = header.Type(),
          .isIdr = header.IsIdr(),
          .isReference = header.IsReference(),
          .isLongTerm = header.long_term_reference_flag,
          .outputDone = false};
}

// The Gop learns of the picture only once nothing can fail any more.
Result AddPicture(const SliceHeader& header, const SeqParamSet& sps, FreeFrameList& pool,
                  RefStore& store, Frame*& added) {
  Gop& gop = *store.currentGop;
  PocState order = gop.order;
  JVT_TRY(BufMgtDecodePoc(header, sps, order));
  Frame* frame = TakeFrame(pool, store);
  if (!frame) return Result::kOutOfMemory;
  JVT_TRY(BufMgtInsertPicture(*frame, store));
  BufMgtSetPixInfo(header, order.gopPoc, frame->pixInfo);
  UpdateFrameNumWraps(header.frame_num, store);
  if (const Result ensured = BufMgtEnsureReference(pool, header, *frame, store); Failed(ensured)) {
    BufMgtRemovePicture(*frame, gop);
    return ensured;
  }
  gop.order = order;
  if (header.IsReference()) gop.prevRefFrameNum = header.frame_num;
  BufMgtStartMarking(header, store);
  added = frame;
  return Result::kOk;
}

}  // namespace

Result BufMgtStartPicture(const SeqParamSet& sps, const SliceHeader& header, FreeFrameList& pool,
                          RefStore& store, Frame*& frame) {
  frame = nullptr;
  if (sps.pic_order_cnt_type > kMaxPocType) return Result::kUnsupported;
  if (header.IsIdr() && header.adaptive_ref_pic_marking_mode_flag) {
    return Refuse(Result::kBadData, "mmco error: wrong adaptive_ref_pic_marking_mode_flag\n");
  }
  FinishPreviousPicture(store);
  JVT_TRY(EnterGop(header, store));
  BufMgtApplySps(sps, store);
  RetireOrShedReferences(store);
  // A gap that stays open costs at most the slices that name its frames.
  (void)BufMgtFillFrameNumGap(header, sps, pool, store);
  return AddPicture(header, sps, pool, store, frame);
}

Result BufMgtEnsureReference(FreeFrameList& pool, const SliceHeader& header, const Frame& frame,
                             RefStore& store) {
  if (IsIntraSlice(header.Type())) return Result::kOk;
  Gop& gop = *store.currentGop;
  store.refLists.MakeRefLists(header.Type(), frame, gop, store.numRefFrames);
  // A stray P or B slice must not add a reference to an IDR picture's Gop.
  if (store.refLists.activeSize[0] == 0 && !frame.pixInfo.isIdr) {
    // The window may be full of frames that a B slice cannot list.
    JVT_TRY(SlidingWindowRefFrames(gop, store.numRefFrames - 1));
    JVT_TRY(InsertMadeUpReference(frame.pixInfo.frameNumWrap - 1, 0, pool, store));
    store.refLists.MakeRefLists(header.Type(), frame, gop, store.numRefFrames);
  }
  return BufMgtPatchRefLists(store.refLists);
}

}  // namespace jvt
