// The choice of the sixteen prediction modes of the Intra 4x4 candidate. Both decisions leave the
// candidate with its modes as they are coded, and with its luma coded and reconstructed.
#pragma once

#include <cstdint>

#include "encoder/decision/mode_candidate.h"

namespace jvt {

// Tries up to seven modes for each block, by estimated bits. Returns whether the blocks together
// cost less than `to_beat`; as soon as they cannot, the candidate is left unfinished. It is also
// given up once its real cost, without the chroma distortion, is sure to reach `ceiling`, which is
// kNoCost in an intra slice.
bool DecideIntra4x4Fast(const MbTrial& trial, uint32_t to_beat, uint32_t ceiling,
                        ModeCandidate& candidate);

// Tries every mode with the slice's entropy coder. Returns whether the luma distortion stays below
// `max_distortion`; as soon as it cannot, the candidate is left unfinished.
bool DecideIntra4x4Rd(const MbTrial& trial, uint32_t max_distortion, ModeCandidate& candidate);

}  // namespace jvt
