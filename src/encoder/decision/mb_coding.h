// Residual coding and reconstruction of whole macroblocks, and the way of their samples out of the
// picture and back. A picture is coded in place: a macroblock's area holds the source until its
// reconstruction is stored.
#pragma once

#include <cassert>
#include <cstdint>
#include <span>

#include "core/entropy/cavlc_codes.h"
#include "encoder/decision/mode_candidate.h"
#include "recon/intra/intra_chroma.h"

namespace jvt {

// Codes with `code(qp)`, which returns the levels that CAVLC must be able to write, from `qp` up
// until it can; returns the QP of the last coding. Levels only shrink as the QP grows: luma DC
// levels fit from QP 10 and chroma DC levels from QPc 4, which a chroma_qp_index_offset of -12
// puts at QP 16. CABAC writes any level.
template <typename Code>
int CodeAtLeastQpThatFits(const MbContext& mb, int qp, Code code) {
  for (;; ++qp) {
    assert(qp <= kMaxQp);
    const std::span<const int16_t> levels = code(qp);
    if (mb.entropy_coding_mode_flag || FitsCavlc(levels)) return qp;
  }
}

// Copies the macroblock into the context's source arrays.
void ReadMbSamples(EncoderMbContext& mb);

void StoreReconMb(const MbCodingRecord& coding, const MbContext& mb);

uint32_t LumaDistortion(const EncoderMbContext& mb, const uint8_t* luma);
uint32_t ChromaDistortion(const EncoderMbContext& mb, const uint8_t* chroma);

// Predicts the committed candidate's motion into `coding`, codes the residual and reconstructs.
// `uncoded`, unless null, gets the bare prediction.
void CodeInterMb(const MbTrial& trial, MbCodingRecord& coding, MbCodingRecord* uncoded = nullptr);

// Completes a record that holds a prediction as that of a skipped macroblock.
void LeaveUncoded(const MbTrial& trial, MbCodingRecord& coding);

// The chroma that all intra candidates of a macroblock share.
struct IntraChromaCoding {
  IntraChromaChoice choice;  // The chosen record's prediction has become the reconstruction.
  uint32_t distortion;
  uint8_t qp;  // The least at which every intra candidate is coded.
};

void CodeIntraChroma(const MbTrial& trial, IntraChromaCoding& chroma);

// Completes an intra candidate whose luma is coded and reconstructed: chroma, distortion and type.
// A candidate whose luma took a higher QP than the shared chroma gets its own at that QP.
void FinishIntraMb(const EncoderMbContext& mb, const IntraChromaCoding& chroma,
                   ModeCandidate& candidate);

}  // namespace jvt
