// The choice of how each macroblock of a slice is coded.
#pragma once

#include "core/attached.h"
#include "encoder/comp_params.h"
#include "encoder/decision/mb_class_map.h"
#include "encoder/encoder_mb_context.h"
#include "encoder/slice_coder.h"
#include "encoder/slice_feedback.h"

namespace jvt {

struct ModeDecisionState;  // The candidates and the searches of one slice context.

// Throws std::bad_alloc.
Attached<ModeDecisionState> BuildModeCandidates(const compParams& params);

// At the start of a slice, once the context describes it. Nothing of an earlier slice has any
// bearing on the decisions that follow. The class map is read by IntraDecision::kFast only.
void ResetModeCandidates(const SliceRequest& request, const MbClassMap& class_map,
                         const EncoderMbContext& mb, ModeDecisionState& state);

struct MbRequest {
  // With CAVLC a macroblock is coded above it where its levels need it; typeInfo's QPY tells.
  int qp = 0;
  int previousQp = 0;    // Of the slice's previous macroblock: what mb_qp_delta counts from.
  bool refresh = false;  // Intra refresh has come round to this macroblock.
};

// Chooses the coding of the macroblock that `mb` is set up for, reconstructs it into the picture,
// and leaves the context's records ready to be written and stored. Trials go through `coder`,
// which is left as it was found.
void DecideMbMode(const MbRequest& request, SliceCoder& coder, ModeDecisionState& state,
                  EncoderMbContext& mb);

}  // namespace jvt
