// A group of pictures: all that the store holds from one IDR picture or marking reset to the next.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "core/frame.h"
#include "core/slice_header.h"
#include "core/store/picture_order.h"
#include "platform/result.h"

namespace jvt {

// The marking commands of a picture, kept until the next one starts.
struct PendingMarking {
  MarkingCommands commands;
  int frame_num = 0;  // Of that picture; the commands count back from it.
};

// A picture is in at most one Gop, and its refStoreBusy is set for as long.
struct Gop {
  // 16 references, the current picture, and a few more that only wait for output.
  static constexpr size_t kCapacity = 22;

  PocState order;
  int prevRefFrameNum = -1;  // frame_num of the latest reference picture; -1 before the first.
  int latestRefPoc = 0;      // The encoder's: the order count of that picture.
  int maxLongTermFrameIdx = kNoLongTermIdx;
  std::optional<PendingMarking> pendingMmco;

  std::array<Frame*, kCapacity> pics{};
  size_t numPics = 0;

  // In order of insertion.
  std::span<Frame* const> Pictures() const { return {pics.data(), numPics}; }
};

// Only complete pictures take part in marking and in the lists.
constexpr bool IsDecodedReference(const PixInfo& info) {
  return info.isReference && info.isDecoded;
}
constexpr bool IsShortTermReference(const PixInfo& info) {
  return IsDecodedReference(info) && !info.isLongTerm;
}
constexpr bool IsLongTermReference(const PixInfo& info) {
  return IsDecodedReference(info) && info.isLongTerm;
}

// The reference with this PicNum or LongTermPicNum (H.264 8.2.4.1), or null.
Frame* BufMgtFindShortTerm(const Gop& gop, int pic_num);
Frame* BufMgtFindLongTerm(const Gop& gop, int long_term_pic_num);

// Takes one of its pictures out; the pool may then recycle it.
void BufMgtRemovePicture(Frame& frame, Gop& gop);

// Takes out every picture, or only those that are output and no longer references.
void BufMgtDropGopPictures(bool all, Gop& gop);

bool BufMgtGopHasPendingOutput(const Gop& gop);

// The picture to output next, or null: the lowest order count, the earlier of equals. A picture
// whose marking reset is still pending comes after all others (H.264 C.4.4).
Frame* BufMgtLowestPocPending(const Gop& gop);

// Lowers frameNumWrap of every reference by `max_frame_num`, when frame_num has just wrapped.
void BufMgtWrapFrameNums(int max_frame_num, Gop& gop);

// kBadData, after a message, if there are more decoded references than `max_refs`.
Result BufMgtCheckRefCount(const Gop& gop, int max_refs);

// The sliding window (H.264 8.2.5.3), run once the newest reference is decoded: if there are more
// than `max_refs`, unmarks the oldest short-term one. kBadData, after a message, if that is not
// enough.
Result SlidingWindowRefFrames(Gop& gop, int max_refs);

}  // namespace jvt
