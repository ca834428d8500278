// Residual coding and reconstruction of whole macroblocks, and the way of their samples out of the
// picture and back. A picture is coded in place: a macroblock's area holds the source until its
// reconstruction is stored.
#pragma once

#include <cstdint>

#include "encoder/decision/mode_candidate.h"
#include "recon/intra/intra_chroma.h"

namespace jvt {

// Copies the macroblock into the context's source arrays.
void ReadMbSamples(EncoderMbContext& mb);

void StoreReconMb(const MbCodingRecord& coding, const MbContext& mb);

uint32_t LumaDistortion(const EncoderMbContext& mb, const uint8_t* luma);
uint32_t ChromaDistortion(const EncoderMbContext& mb, const uint8_t* chroma);

// Predicts the committed candidate's motion into `coding`, codes the residual and reconstructs.
// `uncoded`, unless null, gets the bare prediction.
void CodeInterMb(const MbTrial& trial, MbCodingRecord& coding, MbCodingRecord* uncoded = nullptr);

// Completes a record that holds a prediction as that of a skipped macroblock.
void LeaveUncoded(const EncoderMbContext& mb, MbCodingRecord& coding);

// The chroma that all intra candidates of a macroblock share.
struct IntraChromaCoding {
  IntraChromaChoice choice;  // The chosen record's prediction has become the reconstruction.
  uint32_t distortion;
};

void CodeIntraChroma(const MbTrial& trial, IntraChromaCoding& chroma);

// Completes an intra candidate whose luma is coded and reconstructed: chroma, distortion and type.
void FinishIntraMb(const EncoderMbContext& mb, IntraChromaCoding& chroma, ModeCandidate& candidate);

}  // namespace jvt
