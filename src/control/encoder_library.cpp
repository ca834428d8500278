// Opening an encoder, and what can be asked of it. The encode step and the passes have their own
// files.
#include "control/encoder_library.h"

#include <array>
#include <utility>

#include "control/encoder_limits.h"
#include "control/instance_comp.h"
#include "control/output_framing.h"
#include "control/profile_level.h"
#include "control/rate/rate_control.h"
#include "encoder/picture_bound.h"

namespace jvt {
namespace {

// The limits are checked before anything is derived from the parameters. The instance takes its
// copy only once profile and level have settled them, and the multi-pass state must exist before
// StartCodingPass hands it to the look-ahead.
Result Open(uint32_t frame_count, compParams& params, InstanceComp& instance) {
  JVT_TRY(CheckEncoderLimits(params));
  DetermineProfileAndLevel(params);
  ValidateEncOptionsBasedOnProfileAndLevel(params);
  instance.params = params;
  if (IsMultiPassRequested(params)) {
    JVT_TRY(CreateMultiPassComp(frame_count, params, instance.multiPass));
  }
  // The caller's record is passed rather than the instance's copy, so the core's write-backs reach
  // the caller.
  JVT_TRY(StartCodingPass(instance, params));
  // Once, for the largest picture; the pages that no picture reaches cost nothing.
  instance.frameResult.taggedSlices.reserve(
      MaxCodedPictureBytes(instance.params, NalFraming::kTaggedSlices));
  return Result::kOk;
}

using ParameterSetGetter = Result (*)(const CompCore&, std::span<uint8_t>&);

Result GetParameterSet(const InstanceComp& instance, ParameterSetGetter get, NalFraming framing,
                       std::span<uint8_t>& buffer) {
  // Emptied at once, so that every early return below leaves the caller an empty buffer.
  const std::span<uint8_t> whole = std::exchange(buffer, {});
  if (!instance.core || (framing != NalFraming::kStartCodes && framing != NalFraming::kRaw)) {
    return Result::kFailed;
  }
  std::array<uint8_t, kMaxParameterSetBytes> work;
  // The getter builds the bare unit in `work` and narrows `unit` to it; WriteNalUnit then frames
  // it into `room`, which shrinks from the front.
  std::span<uint8_t> unit = work, room = whole;
  JVT_TRY(get(*instance.core, unit));
  JVT_TRY(CatchOutOfMemory([&] { return WriteNalUnit(framing, unit, room); }));
  // With a buffer of 64 bytes and 44 left in `room`, the caller gets the first 20.
  buffer = whole.first(whole.size() - room.size());
  return Result::kOk;
}

// A selector may be a number that the enumeration does not name, such as 13; it matches no case
// and falls through to the empty answer. Without a default case, compilers can warn when a new
// enumerator is not handled.
std::optional<int64_t> SelectField(const FrameMetaData& meta, MetaDataSelector selector) {
  // clang-format off
  switch (selector) {
    case MetaDataSelector::kPoc:             return meta.poc;
    case MetaDataSelector::kIdrFlag:         return meta.idrFlag;
    case MetaDataSelector::kSyncFlag:        return meta.syncFlag;
    case MetaDataSelector::kNonIdrIntraFlag: return meta.nonIdrIntraFlag;
    case MetaDataSelector::kBFlag:           return meta.bFlag;
    case MetaDataSelector::kReferenceFlag:   return meta.referenceFlag;
    case MetaDataSelector::kDisplayDuration: return meta.displayDuration;
    case MetaDataSelector::kDisplayTime:     return meta.displayTime;
    case MetaDataSelector::kFrameBits:       return meta.frameBits;
    case MetaDataSelector::kQp:              return meta.qp;
    case MetaDataSelector::kPictureQp:       return meta.pictureQp;
    case MetaDataSelector::kMaskingStrength: return meta.maskingStrength;
    case MetaDataSelector::kDisplayIndex:    return meta.displayIndex;
    case MetaDataSelector::kFrameFlags:      return meta.frameFlags;
    case MetaDataSelector::kSliceType:       return meta.sliceType;
  }
  // clang-format on
  return std::nullopt;
}

}  // namespace

Result StartCodingPass(InstanceComp& instance, compParams& params) {
  // The look-ahead holds frames of the old core, so it must go before CompNew replaces that core.
  // If CompNew then fails, the null look-ahead makes JVTLibCompEncodeFrame refuse pictures.
  DestroyPrecompressor(instance.precompressor);
  JVT_TRY(CompNew(params, RC_Init, instance.core));
  // Created after the core, since it works on the new core's thread pool.
  instance.precompressor =
      CreatePrecompressor(instance.params, instance.multiPass.get(), *instance.core->threadPool);
  // Display indices in multi-pass work start again from 0 with each pass.
  instance.framesTaken = 0;
  return Result::kOk;
}

Result JVTLibCompOpen(uint32_t frame_count, compParams& params, CompHandle& instance) {
  // An encoder that was open is closed first, even if the new parameters are then refused.
  instance.reset();
  return CatchOutOfMemory([&] {
    // Built in a local handle and moved out only when complete; a failure or an exception on the
    // way destroys the half-opened encoder and leaves `instance` null.
    CompHandle opened = MakeAttached<InstanceComp>();
    JVT_TRY(Open(frame_count, params, *opened));
    instance = std::move(opened);
    return Result::kOk;
  });
}

void JVTLibCompClose(CompHandle& instance) { instance.reset(); }

size_t JVTLibCompMaxFrameBytes(const InstanceComp& instance, NalFraming framing) {
  return MaxCodedPictureBytes(instance.params, framing);
}

Result JVTLibCompGetFrameMetaData(const FrameMetaData& meta_data, MetaDataSelector selector,
                                  int32_t& value) {
  const std::optional<int64_t> field = SelectField(meta_data, selector);
  if (!field) return Result::kParamErr;
  value = static_cast<int32_t>(*field);
  return Result::kOk;
}

Result JVTLibCompGetSPS(const InstanceComp& instance, NalFraming framing,
                        std::span<uint8_t>& buffer) {
  return GetParameterSet(instance, CompGetSPS, framing, buffer);
}

Result JVTLibCompGetPPS(const InstanceComp& instance, NalFraming framing,
                        std::span<uint8_t>& buffer) {
  // Replaced before GetParameterSet, whose check would refuse kLength4, as it does for the SPS.
  if (framing == NalFraming::kLength4) framing = NalFraming::kStartCodes;
  return GetParameterSet(instance, CompGetPPS, framing, buffer);
}

}  // namespace jvt
