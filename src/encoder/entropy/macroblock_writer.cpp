/*
 * Writes one macroblock in CABAC or CAVLC, as the context's flag says, after refusing types that
 * cannot be written. The type's number is derived and the neighbour record cleared before either
 * writer runs. The CABAC skip flag has its own function, which clears the same record if the
 * macroblock is skipped.
 */
#include "encoder/entropy/macroblock_writer.h"

#include "core/entropy/cabac_selection.h"

namespace jvt {
namespace {

bool IsWritable(const MbTypeInfo& type, SliceType slice_type) {
  if (slice_type == SliceType::kSI) return false;
  if (type.mbClass == MbClass::kIntra) return type.mbTypeInClass < kMbIPcm;
  const MbClass own_class = slice_type == SliceType::kB ? MbClass::kB : MbClass::kP;
  return type.mbClass == own_class && type.mbTypeInClass < FirstIntraMbType(slice_type);
}

void ClearWrittenSyntax(MbNeighbourInfo& info) {
  info.totalCoeff = {};
  info.totalCoeffChroma = {};
  ClearMbNeighbourMotion(info);
}

}  // namespace

Result WriteMacroblock(MbContext& context, BitWriter& writer, CabacEncoder& cabac,
                       int& residual_bits) {
  MbTypeInfo& type = *context.typeInfo;
  residual_bits = 0;
  if (!IsWritable(type, context.sliceType)) return Result::kUnsupported;
  // Intra types are numbered after the slice's own: if those end at 4, intra type 2 is sent as 7.
  type.mb_type =
      type.mbTypeInClass + (IsIntra(type.mbClass) ? FirstIntraMbType(context.sliceType) : 0);
  ClearWrittenSyntax(*context.nbCur);
  residual_bits = context.entropy_coding_mode_flag ? WriteMacroblockCabac(context, cabac)
                                                   : WriteMacroblockCavlc(context, writer);
  return Result::kOk;
}

void CabacWriteSkipFlag(CabacEncoder& encoder, MbContext& context, bool skipped) {
  const CabacNeighbourSet around(context);
  CabacEncodeDecision(encoder, skipped, SkipFlagContext(around, context.sliceType));
  if (skipped) ClearWrittenSyntax(*context.nbCur);
  around.current.mb_skip_flag = skipped;
}

}  // namespace jvt
