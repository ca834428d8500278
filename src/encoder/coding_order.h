// Frames arrive in display order and wait in the reference store until they can be coded: an
// anchor at once, a B picture as soon as the anchor after it has been.
#pragma once

#include "core/frame.h"
#include "core/parameter_sets.h"
#include "core/store/ref_store.h"
#include "platform/result.h"

namespace jvt {

void InitEncoderRefStore(const SeqParamSet& sps, int num_non_ref_frames, RefStore& store);

// Numbers a frame whose type is settled, and files it. The frame before an IDR picture must have
// been an anchor. kBadData, with no change, if the store has no room.
Result InsertSourceFrame(Frame& frame, RefStore& store);

// The frame to code next, now marked as coded and with its lists in the store; or null.
Frame* SelectNextFrameToEncode(RefStore& store);

// The earliest B picture of the group that is not coded yet, or null.
Frame* PickPendingNonRefFrame(const Gop& gop);

// Whether any frame waits to be coded.
bool HasFramesToEncode(const RefStore& store);

}  // namespace jvt
