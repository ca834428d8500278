#include "encoder/decision/mode_candidate.h"

namespace jvt {

namespace {

void InitCandidate(MbClass mb_class, uint8_t mb_type_in_class, bool direct_8x8_inference_flag,
                   ModeCandidate& candidate) {
  candidate.typeInfo = {.mbClass = mb_class, .mbTypeInClass = mb_type_in_class};
  candidate.coding = &candidate.ownCoding;
  SetMbPrediction(direct_8x8_inference_flag, candidate.typeInfo, candidate.predInfo);
  // The writers renew all of this record but the intra modes, which only Intra 4x4 changes.
  InitMbNeighbourInfo(true, candidate.neighbourInfo);
}

}  // namespace

void InitIntraCandidate(uint8_t mb_type_in_class, ModeCandidate& candidate) {
  InitCandidate(MbClass::kIntra, mb_type_in_class, false, candidate);
  candidate.neighbourInfo.intraPredModes.fill(kIntraModeNot4x4);
}

void InitInterCandidate(MbClass mb_class, uint8_t mb_type_in_class, bool direct_8x8_inference_flag,
                        ModeCandidate& candidate) {
  InitCandidate(mb_class, mb_type_in_class, direct_8x8_inference_flag, candidate);
}

}  // namespace jvt
