#include "core/store/ref_lists.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "core/store/ref_store.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// The references of a Gop in the order of one initial list.
class Ranking {
 public:
  // Appends the references that `admits`, by ascending `key`; equals stay in decoding order.
  template <typename Admits, typename Key>
  void Append(const Gop& gop, const Frame& current, Admits admits, Key key) {
    const size_t first = size_;
    for (Frame* frame : gop.Pictures()) {
      if (frame == &current || !admits(frame->pixInfo)) continue;
      size_t at = size_++;
      for (; at > first && key(frame->pixInfo) < key(frames_[at - 1]->pixInfo); --at) {
        frames_[at] = frames_[at - 1];
      }
      frames_[at] = frame;
    }
  }

  std::span<Frame*> Frames() { return {frames_.data(), size_}; }

 private:
  std::array<Frame*, Gop::kCapacity> frames_{};
  size_t size_ = 0;
};

void AppendLongTerm(const Gop& gop, const Frame& current, Ranking& ranking) {
  ranking.Append(gop, current, IsLongTermReference,
                 [](const PixInfo& info) { return info.longTermFrameIdx; });
}

// 8.2.4.2.1.
Ranking RankForP(const Gop& gop, const Frame& current) {
  Ranking ranking;
  ranking.Append(gop, current, IsShortTermReference,
                 [](const PixInfo& info) { return -info.frameNumWrap; });
  AppendLongTerm(gop, current, ranking);
  return ranking;
}

// 8.2.4.2.3: the pictures on the list's own side of the current one, nearest first, then the rest.
Ranking RankForB(int list, const Gop& gop, const Frame& current) {
  const auto distance = [&](const PixInfo& info) {
    const int64_t ahead = int64_t{info.poc} - current.pixInfo.poc;
    return list == 0 ? -ahead : ahead;
  };
  const auto has_order = [](const PixInfo& info) {
    return IsShortTermReference(info) && info.hasPoc;
  };
  Ranking ranking;
  ranking.Append(
      gop, current, [&](const PixInfo& info) { return has_order(info) && distance(info) > 0; },
      distance);
  ranking.Append(
      gop, current, [&](const PixInfo& info) { return has_order(info) && distance(info) <= 0; },
      [&](const PixInfo& info) { return -distance(info); });
  AppendLongTerm(gop, current, ranking);
  return ranking;
}

void SetList(int list, std::span<Frame* const> frames, BufMgtRefLists& lists) {
  int size = 0;
  for (Frame* frame : frames) {
    if (size < kRefListSize) {
      lists.refFrameList[list][size++] = frame;
    } else {
      Diagnose("{BufMgtRefLists::MakeRefLists} More ref frames than we can store!\n");
    }
  }
  lists.activeSize[list] = lists.builtSize[list] = size;
}

// Puts `frame` at `index` and drops its later entry, if any (8.2.4.3.1, 8.2.4.3.2). Earlier entries
// stay, so a picture may be listed twice. `size` is at most kMaxRefs; the new size is returned.
int PlaceInList(Frame* frame, int index, int size, RefList& list) {
  Frame** const rest = list.data() + index;
  Frame** const end = std::remove(rest, list.data() + size, frame);
  std::copy_backward(rest, end, end + 1);
  *rest = frame;
  return static_cast<int>(end + 1 - list.data());
}

// One command of 8.2.4.3.1: puts the short-term reference with `pic_num` at `index`. The new size,
// or nullopt when the store has no such picture.
std::optional<int> BufMgtReorderShortTerm(const Gop& gop, int pic_num, int index, int size,
                                          RefList& list) {
  Frame* const frame = BufMgtFindShortTerm(gop, pic_num);
  if (!frame) return std::nullopt;
  return PlaceInList(frame, index, size, list);
}

// One command of 8.2.4.3.2, the same for the long-term reference with `long_term_pic_num`.
std::optional<int> BufMgtReorderLongTerm(const Gop& gop, int long_term_pic_num, int index, int size,
                                         RefList& list) {
  Frame* const frame = BufMgtFindLongTerm(gop, long_term_pic_num);
  if (!frame) return std::nullopt;
  return PlaceInList(frame, index, size, list);
}

// 8.2.4.3.
Result BufMgtReorderList(int list, const SliceHeader& header, const RefStore& store,
                         BufMgtRefLists& lists) {
  const int num_active = header.num_ref_idx_active_minus1[list] + 1;
  if (num_active > kMaxRefs) return Refuse(Result::kBadData, "bad num refs\n");
  int& size = lists.activeSize[list];
  size = std::min(size, num_active);

  int pic_num_pred = header.frame_num;
  int index = 0;
  RefList& entries = lists.refFrameList[list];
  const Gop& gop = *store.currentGop;
  for (const ReorderingCommand& command : header.reordering[list]) {
    std::optional<int> placed;
    if (index < num_active) {
      if (command.reordering_of_pic_nums_idc == Reordering::kLongTerm) {
        placed = BufMgtReorderLongTerm(gop, command.long_term_pic_num, index, size, entries);
      } else {
        const int step = command.abs_diff_pic_num_minus1 + 1;
        pic_num_pred += command.reordering_of_pic_nums_idc == Reordering::kAdd ? step : -step;
        pic_num_pred &= store.frameNumMask;
        placed = BufMgtReorderShortTerm(gop, FrameNumWrap(pic_num_pred, header.frame_num, store),
                                        index, size, entries);
      }
    }
    if (!placed) return Refuse(Result::kBadData, "bad list length in reordering\n");
    ++index;
    size = std::min(*placed, num_active);
  }
  // A list may be shorter than the slice declares, as long as the slice does not reach beyond it.
  if (header.ref_pic_list_reordering_flag[list] && size == 0) {
    return Refuse(Result::kBadData, "reordered list %d too short\n", list);
  }
  return Result::kOk;
}

}  // namespace

void BufMgtRefLists::MakeRefLists(SliceType slice_type, const Frame& frame, const Gop& gop,
                                  int max_refs) {
  *this = {};
  (void)BufMgtCheckRefCount(gop, max_refs);  // Only reports: too many references are still usable.
  if (slice_type == SliceType::kB) {
    Ranking before = RankForB(0, gop, frame);
    Ranking after = RankForB(1, gop, frame);
    const std::span<Frame*> list1 = after.Frames();
    if (list1.size() > 1 && std::ranges::equal(before.Frames(), list1)) {
      std::swap(list1[0], list1[1]);
    }
    SetList(0, before.Frames(), *this);
    SetList(1, list1, *this);
  } else if (!frame.pixInfo.isIdr) {
    SetList(0, RankForP(gop, frame).Frames(), *this);
  }
}

Result BufMgtPatchRefLists(BufMgtRefLists& lists) {
  Frame* const first = lists.refFrameList[0][0];
  if (!first) {
    return Refuse(Result::kBadData,
                  "BufMgtPatchRefLists should: refFrameList0[0] != NULL, we should at least have "
                  "one reference frame available\n");
  }
  for (int list = 0; list < 2; ++list) {
    RefList& entries = lists.refFrameList[list];
    std::fill(entries.begin() + lists.activeSize[list], entries.end(), first);
  }
  return Result::kOk;
}

Result BufMgtReorderRefLists(const SliceHeader& header, const RefStore& store, const Frame& frame,
                             BufMgtRefLists& lists) {
  if (IsIntraSlice(header.Type())) {
    lists = {};
    return Result::kOk;
  }
  lists.MakeRefLists(header.Type(), frame, *store.currentGop, store.numRefFrames);
  for (int list = 0; list < RefListCount(header.Type()); ++list) {
    JVT_TRY(BufMgtReorderList(list, header, store, lists));
  }
  return BufMgtPatchRefLists(lists);
}

}  // namespace jvt
