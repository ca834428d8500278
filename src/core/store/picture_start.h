// What the store does between two decoded pictures.
#pragma once

#include "core/frame.h"
#include "core/frame_pool.h"
#include "core/parameter_sets.h"
#include "core/slice_header.h"
#include "core/store/ref_store.h"
#include "platform/result.h"

namespace jvt {

// Finishes the marking of the previous picture, fills a gap in frame_num, lets go of what is no
// longer needed, and puts a frame for the picture of `header` into the store. `sps` is the one that
// the header names. The caller decodes into `frame` and gives it its picId.
//
// A fault in the previous picture's marking is reported and does not fail this one. kBadData, after
// a message, if the store has no room because output is overdue; kUnsupported for an unknown
// pic_order_cnt_type; kOutOfMemory. `frame` is then null, and the picture is neither a reference
// nor output.
Result BufMgtStartPicture(const SeqParamSet& sps, const SliceHeader& header, FreeFrameList& pool,
                          RefStore& store, Frame*& frame);

// If `header` is of a P or B slice of `frame` whose lists would be empty, makes up a grey reference
// that is never output. BufMgtStartPicture does this for its own header; the caller does it for the
// picture's other slices, before any job reads the store.
Result BufMgtEnsureReference(FreeFrameList& pool, const SliceHeader& header, const Frame& frame,
                             RefStore& store);

}  // namespace jvt
