// Adaptive reference picture marking (H.264 8.2.5.4).
//
// A picture's commands wait in its Gop and run when the next picture starts. Until then it is the
// only picture of the Gop that is not marked as decoded, which is how they find it.
#pragma once

#include "core/slice_header.h"
#include "core/store/ref_store.h"
#include "platform/result.h"

namespace jvt {

// Keeps the commands of the picture that has just started, if it has any.
void BufMgtStartMarking(const SliceHeader& header, RefStore& store);

// Runs the waiting commands, once. The first that fails prints its message and ends the run with
// kBadData; those before it keep their effect. A reset moves its picture into a new Gop; one that
// fails does not end the run, but still makes its result kBadData.
Result BufMgtExecuteMmcos(RefStore& store);

// Marks every picture of the current Gop as decoded.
void BufMgtMarkDecoded(RefStore& store);

// Ends the use of every decoded picture of `gop` for reference: the short-term ones (and those
// that are no references at all), then the long-term ones.
void BufMgtUnmarkAllShortTerm(Gop& gop);
void BufMgtUnmarkAllLongTerm(Gop& gop);
void BufMgtUnmarkAll(Gop& gop);

}  // namespace jvt
