// The reference picture store: it keeps the frames that are still needed for prediction or for
// output, and decides which is output next. The decoder and the encoder each own one.
#pragma once

#include <array>
#include <cstdint>

#include "core/frame.h"
#include "core/parameter_sets.h"
#include "core/store/gop.h"
#include "core/store/ref_lists.h"
#include "platform/result.h"

namespace jvt {

// New pictures go into the current Gop of a ring; output comes from the oldest. The frames belong
// to a pool that outlives the store's use. Only one thread changes a store.
struct RefStore {
  static constexpr int kGopCount = 16;

  RefStore() = default;
  RefStore(const RefStore&) = delete;  // It points into itself.
  RefStore& operator=(const RefStore&) = delete;

  int numRefFrames = 1;     // The sliding window: num_ref_frames, but at least 1.
  int numNonRefFrames = 0;  // The encoder's: its num_non_ref_frames.
  int frameNumMask = 0;     // MaxFrameNum - 1.

  std::array<Gop, kGopCount> gops;
  Gop* currentGop = nullptr;  // Both are null before the first picture.
  Gop* oldestGop = nullptr;

  BufMgtRefLists refLists;  // The initial lists of the latest picture.

  // The decoder's source for concealment, which it sets after each reference picture. It may have
  // left its Gop; the start of a picture keeps the pool from recycling it.
  Frame* lastReference = nullptr;
};

// FrameNumWrap of a reference with `frame_num`, seen from `current_frame_num` (H.264 8.2.4.1).
constexpr int FrameNumWrap(int frame_num, int current_frame_num, const RefStore& store) {
  return frame_num > current_frame_num ? frame_num - (store.frameNumMask + 1) : frame_num;
}

// Takes the window and the range of frame_num from `sps`.
void BufMgtApplySps(const SeqParamSet& sps, RefStore& store);

// Forgets every picture, without touching its frame.
void BufMgtReset(RefStore& store);

// BufMgtApplySps, then BufMgtReset.
void InitDecoderRefStore(const SeqParamSet& sps, RefStore& store);

// Moves `gop`, which is null or one of the store's, to the next record of the ring.
void BufMgtAdvanceGop(Gop*& gop, RefStore& store);

// Lets go of the earlier Gops that are wholly output. Their references serve no later picture.
void BufMgtRetireFinishedGops(RefStore& store);

// Opens a new Gop for an IDR picture, or if there is none yet. kBadData, after a message and with
// no change, if the whole ring still waits for output.
Result BufMgtStartGop(bool is_idr, RefStore& store);

// Appends `frame` to the current Gop. kBadData, after a message and with no change, if that is
// full.
Result BufMgtInsertPicture(Frame& frame, RefStore& store);

// Runs the sliding window and lets go of what is no longer needed: pictures that are output and no
// references, and earlier Gops that are wholly output. Fails as the window does.
Result BufMgtRetirePictures(RefStore& store);

// Lets go of every picture.
void BufMgtFlushGops(RefStore& store);

// The next picture in output order, now marked as output, or null. An earlier Gop goes first, and
// within one the lowest order count among the pictures present: the store adds no delay.
Frame* BufMgtNextOutputPicture(RefStore& store);

// The picture of the oldest Gop that has this picId, or null. It may have been output.
Frame* BufMgtFindPicture(uint32_t pic_id, const RefStore& store);

}  // namespace jvt
