#include "core/store/marking.h"

#include <algorithm>
#include <utility>

#include "platform/diagnostics.h"

namespace jvt {
namespace {

void Unmark(PixInfo& info) {
  info.isReference = info.isLongTerm = false;
  info.longTermFrameIdx = kNoLongTermIdx;
}

void SetLongTerm(int index, PixInfo& info) {
  info.isLongTerm = true;
  info.longTermFrameIdx = index;
}

// The picture that carried the commands.
Frame* BufMgtFindUndecoded(const Gop& gop) {
  for (Frame* frame : gop.Pictures()) {
    if (!frame->pixInfo.isDecoded) return frame;
  }
  Diagnose("MMCO error: PrevPix not found\nMMCO error: couldn't find previous pix\n");
  return nullptr;
}

Result BufMgtUnmarkShortTerm(Gop& gop, int pic_num) {
  Frame* frame = BufMgtFindShortTerm(gop, pic_num);
  if (!frame) {
    return Refuse(
        Result::kBadData,
        "MMCO error: short term reference frame for short term picture unused not found\n");
  }
  Unmark(frame->pixInfo);
  return Result::kOk;
}

void BufMgtUnmarkLongTermIdx(Gop& gop, int index) {
  while (Frame* frame = BufMgtFindLongTerm(gop, index)) Unmark(frame->pixInfo);
}

Result BufMgtMarkLongTerm(Gop& gop, int pic_num, int index) {
  Frame* frame = BufMgtFindShortTerm(gop, pic_num);
  if (!frame) {
    return Refuse(Result::kBadData,
                  "MMCO error: short term reference frame for long term marking not found\n");
  }
  SetLongTerm(index, frame->pixInfo);
  return Result::kOk;
}

Result BufMgtMmcoShortToLong(Gop& gop, int pic_num, int index) {
  BufMgtUnmarkLongTermIdx(gop, index);
  return BufMgtMarkLongTerm(gop, pic_num, index);
}

void BufMgtMmcoMaxLongTermIdx(Gop& gop, int max_long_term_frame_idx_plus1) {
  gop.maxLongTermFrameIdx = max_long_term_frame_idx_plus1 - 1;
  for (Frame* frame : gop.Pictures()) {
    PixInfo& info = frame->pixInfo;
    if (IsLongTermReference(info) && info.longTermFrameIdx > gop.maxLongTermFrameIdx) Unmark(info);
  }
}

// Takes the picture that carried a reset out of the old Gop, whose other pictures stay there until
// they are output.
void BufMgtRemoveUndecoded(Frame& frame, Gop& old_gop) { BufMgtRemovePicture(frame, old_gop); }

// Moves the picture that carried a reset into the new current Gop, as its frame 0.
Result BufMgtResetPrevPicture(Frame& frame, const Gop& old_gop, RefStore& store) {
  frame.pixInfo.frameNumWrap = frame.pixInfo.poc = 0;
  store.currentGop->order = PocStateAfterReset(old_gop.order);
  store.currentGop->prevRefFrameNum = 0;
  return BufMgtInsertPicture(frame, store);
}

// The picture counts as frame 0 of a new Gop from here on (8.2.1), which puts it after all earlier
// pictures in output order.
Result BufMgtMmcoReset(RefStore& store) {
  Gop& old_gop = *store.currentGop;
  BufMgtUnmarkAll(old_gop);
  Frame* frame = BufMgtFindUndecoded(old_gop);
  if (!frame) return Result::kBadData;
  JVT_TRY(BufMgtStartGop(true, store));

  BufMgtRemoveUndecoded(*frame, old_gop);
  return BufMgtResetPrevPicture(*frame, old_gop, store);
}

Result BufMgtMmcoCurrentToLong(Gop& gop, int index) {
  BufMgtUnmarkLongTermIdx(gop, index);
  Frame* frame = BufMgtFindUndecoded(gop);
  if (!frame) return Result::kBadData;
  if (!frame->pixInfo.isReference) {
    return Refuse(Result::kBadData, "MMCO error: trying to make a nonref pix long term\n");
  }
  SetLongTerm(index, frame->pixInfo);
  gop.maxLongTermFrameIdx = std::max(gop.maxLongTermFrameIdx, index);
  return Result::kOk;
}

Result Execute(const MarkingCommand& command, int frame_num, RefStore& store) {
  Gop& gop = *store.currentGop;
  const int pic_num = frame_num - (command.difference_of_pic_nums_minus1 + 1);
  switch (command.memory_management_control_operation) {
    case Mmco::kUnmarkShortTerm:
      return BufMgtUnmarkShortTerm(gop, pic_num);
    case Mmco::kUnmarkLongTerm:
      BufMgtUnmarkLongTermIdx(gop, command.long_term_pic_num);
      return Result::kOk;
    case Mmco::kShortToLong:
      return BufMgtMmcoShortToLong(gop, pic_num, command.long_term_frame_idx);
    case Mmco::kMaxLongTermIdx:
      BufMgtMmcoMaxLongTermIdx(gop, command.max_long_term_frame_idx_plus1);
      return Result::kOk;
    case Mmco::kReset:
      return BufMgtMmcoReset(store);
    case Mmco::kCurrentToLong:
      return BufMgtMmcoCurrentToLong(gop, command.long_term_frame_idx);
    default:
      return Refuse(Result::kBadData, "invalid MMCO\n");
  }
}

}  // namespace

void BufMgtStartMarking(const SliceHeader& header, RefStore& store) {
  if (!header.adaptive_ref_pic_marking_mode_flag) return;
  store.currentGop->pendingMmco = {header.marking, header.frame_num};
}

Result BufMgtExecuteMmcos(RefStore& store) {
  if (!store.currentGop) return Result::kOk;
  const std::optional<PendingMarking> pending = std::exchange(store.currentGop->pendingMmco, {});
  if (!pending) return Result::kOk;

  // What follows a failing command would act on a marking that the stream did not mean. A reset
  // is the exception: it has unmarked every reference before it can fail, so the commands after
  // it still mean what they say; its failure is reported at the end.
  bool reset_failed = false;
  for (const MarkingCommand& command : pending->commands) {
    const Result result = Execute(command, pending->frame_num, store);
    if (command.memory_management_control_operation == Mmco::kReset) {
      reset_failed |= Failed(result);
    } else {
      JVT_TRY(result);
    }
  }
  if (reset_failed) return Result::kBadData;
  return BufMgtCheckRefCount(*store.currentGop, store.numRefFrames);
}

void BufMgtMarkDecoded(RefStore& store) {
  if (!store.currentGop) return;
  for (Frame* frame : store.currentGop->Pictures()) frame->pixInfo.isDecoded = true;
}

void BufMgtUnmarkAllShortTerm(Gop& gop) {
  for (Frame* frame : gop.Pictures()) {
    if (frame->pixInfo.isDecoded && !frame->pixInfo.isLongTerm) Unmark(frame->pixInfo);
  }
}

void BufMgtUnmarkAllLongTerm(Gop& gop) {
  for (Frame* frame : gop.Pictures()) {
    if (frame->pixInfo.isDecoded && frame->pixInfo.isLongTerm) Unmark(frame->pixInfo);
  }
}

void BufMgtUnmarkAll(Gop& gop) {
  BufMgtUnmarkAllShortTerm(gop);
  BufMgtUnmarkAllLongTerm(gop);
}

}  // namespace jvt
