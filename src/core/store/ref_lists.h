// The reference picture lists of a frame (H.264 8.2.4).
#pragma once

#include <array>

#include "core/frame.h"
#include "core/slice_header.h"
#include "core/store/gop.h"
#include "platform/result.h"

namespace jvt {

struct RefStore;

// The arrays are by list.
struct BufMgtRefLists {
  std::array<RefList, 2> refFrameList{};
  std::array<int, 2> activeSize{};  // The entries in use; never more than were really found.
  std::array<int, 2> builtSize{};   // Of the initial lists.

  // Builds the initial lists of `frame` from the other decoded references of `gop`; the remaining
  // entries are null. List 1 is built only for a B slice, and an I slice outside an IDR picture
  // gets the list of a P slice. More references than `max_refs` are reported, and listed as far as
  // they fit.
  void MakeRefLists(SliceType slice_type, const Frame& frame, const Gop& gop, int max_refs);
};

// Fills both lists beyond their active entries with the first of list 0, so that every index names
// a picture. kBadData, after a message, if list 0 is empty.
Result BufMgtPatchRefLists(BufMgtRefLists& lists);

// The final lists of one slice of `frame`, the picture that was started last: built, cut to the
// slice's sizes, reordered and patched. On success a P or B slice has no null entry in either list,
// and an I slice only null ones. kBadData, after a message, if there is no reference or a command
// names a picture that the store lacks. It only reads the store, so slice jobs call it at once.
Result BufMgtReorderRefLists(const SliceHeader& header, const RefStore& store, const Frame& frame,
                             BufMgtRefLists& lists);

}  // namespace jvt
