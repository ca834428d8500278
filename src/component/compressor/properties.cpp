/*
 * Handles the host's calls that manage a compressor instance and its properties rather than
 * encode. A property that is set goes through the kSetters table, which stores one 32-bit word in
 * the instance's settings, where the presets pick it up when they build the encoder parameters.
 * Reading is much narrower: just the profile and the progress ratio are offered. The frame option
 * handlers hold no logic of their own and pass kFrameOptions to the shared functions, so that
 * table describes what this compressor supports.
 */
#include "component/compressor/properties.h"

#include <algorithm>
#include <cstring>

#include "component/frame_options.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

constexpr int16_t kCodecInfoId = -18061;
constexpr int16_t kMaxColorDepth = 32;  // Depths above this one stand for shades of grey.
constexpr uint32_t kPropertyFlags = 8;  // Can be read at any time.

// The single numeric option is the frame size limit, a 16-bit number. MakeRateRecord reads it back
// under the same id.
constexpr FrameOptionsKind kFrameOptions = {.prefix = "JVTComp",
                                            .numberId = kFrameSizeLimitId,
                                            .numberType = FourCC("ui16"),
                                            .numberSize = sizeof(uint16_t),
                                            .maxNumber = UINT16_MAX};

Result SetProfile(CompSettings& settings, uint32_t word) {
  // One known profile bit is enough. The whole word is then stored, with any other bits it
  // carries.
  if ((word & (kProfileBaseline | kProfileMain | kProfileExtended)) == 0) {
    return Refuse(Result::kParamErr,
                  "{JVTCompSetComponentProperty} not a profile we recognize, returning paramErr\n");
  }
  settings.profile = word;
  return Result::kOk;
}

Result SetUsage(CompSettings& settings, uint32_t word) {
  // Just the upper end is tested, so kCapture has to stay the highest enumerator; a usage added
  // above it would be refused.
  if (ClientUsage{word} > ClientUsage::kCapture) {
    return Refuse(Result::kParamErr,
                  "{JVTCompSetComponentProperty} not a client we recognize, returning paramErr\n");
  }
  settings.usage = ClientUsage{word};
  return Result::kOk;
}

// The member pointer is a template argument, so each field gets a plain function of its own that
// fits Setter::set. The word is stored unchecked; limits are applied where it is used, as for the
// non-reference frames in the presets.
template <auto kField>
Result SetField(CompSettings& settings, uint32_t word) {
  settings.*kField = word;
  return Result::kOk;
}

struct Setter {
  Code id;
  Result (*set)(CompSettings& settings, uint32_t word);
};

// A new plain property needs one row here and a field in CompSettings. Ids must differ, because
// the search stops at the first match.
constexpr Setter kSetters[] = {
    {kProfileId, SetProfile},
    {kClientUsageId, SetUsage},
    {kNonReferenceFramesId, SetField<&CompSettings::numNonReferenceFrames>},
    {FourCC("cret"), SetField<&CompSettings::colorInfoSet>},
    {FourCC("cpbs"), SetField<&CompSettings::cpbsValue>},
    {FourCC("icrd"), SetField<&CompSettings::icrdValue>},
    {FourCC("refn"), SetField<&CompSettings::refnValue>},
    {FourCC("vdfr"), SetField<&CompSettings::videoFullRange>},
    {FourCC("clrp"), SetField<&CompSettings::colorPrimaries>},
    {FourCC("trnc"), SetField<&CompSettings::transferFunction>},
    {FourCC("mtrc"), SetField<&CompSettings::colorMatrix>},
    {FourCC("pxar"), SetField<&CompSettings::pixelAspectRatio>},
    {FourCC("vfmt"), SetField<&CompSettings::videoFormat>},
};

// Shared by the two getters, so that the information and the value are offered for the same ids.
bool CanBeRead(Code property_class, Code id) {
  return property_class == kH264PropertyClass && (id == kProfileId || id == kProgressRatioId);
}

}  // namespace

Result JVTCompOpen(CompGlob* /*none_yet*/, lumivex::ComponentInstance* self) {
  Diagnose("{JVTCompOpen}\n");
  // The record does not exist before this call, which is why the first parameter goes unused.
  CompGlob* glob = NewComponentRecord<CompGlob>(self);
  return glob != nullptr ? OpenDelegate(*glob) : Result::kOutOfMemory;
}

Result JVTCompClose(CompGlob* glob) {
  Diagnose("{JVTCompClose}\n");
  DisposeComponentRecord(glob);
  return Result::kOk;
}

Result JVTCompGetCodecInfo(CompGlob& glob, lumivex::CodecInfo* info) {
  if (info == nullptr) {
    return Refuse(Result::kParamErr, "{JVTCompGetCodecInfo} info == NULL, returning paramErr\n");
  }
  return ReadCodecInfo(glob, kCodecInfoId, *info);
}

Result JVTCompMaxCompressedSize(CompGlob* /*glob*/, lumivex::PixelBuffer* /*source*/,
                                const lumivex::Rect& bounds, int16_t depth, uint32_t /*quality*/,
                                int32_t& size) {
  // Multiplied in 64 bits, since a large rectangle would overflow 32.
  const int64_t pixels = int64_t{bounds.right - bounds.left} * (bounds.bottom - bounds.top);
  // Allows 16 bytes per pixel, or 4 for the grey depths: 1920x1080 at depth 24 gives 33177600, at
  // depth 40 it gives 8294400. The clamp turns a negative product, from a rectangle with one side
  // reversed, into 0.
  size = std::clamp<int64_t>(pixels * (depth <= kMaxColorDepth ? 16 : 4), 0, INT32_MAX);
  return Result::kOk;
}

Result JVTCompSetComponentProperty(CompGlob& glob, Code property_class, Code id, uint32_t size,
                                   const void* value) {
  const Setter* setter = std::ranges::find(kSetters, id, &Setter::id);
  // An unknown property is reported before value and size are examined, so the host gets this
  // answer whatever it passed along.
  if (property_class != kH264PropertyClass || setter == std::end(kSetters)) {
    return Result::kPropertyNotSupported;
  }
  if (value == nullptr) return Result::kParamErr;
  uint32_t word = 0;
  // A longer value is accepted, but only its first four bytes count.
  if (size < sizeof word) return Result::kBadValueSize;
  // Copied bytewise, because the host's pointer need not be aligned for a 32-bit word.
  std::memcpy(&word, value, sizeof word);
  return setter->set(glob.settings, word);
}

Result JVTCompGetComponentProperty(CompGlob& glob, Code property_class, Code id, uint32_t size,
                                   void* value, uint32_t* size_used) {
  if (!CanBeRead(property_class, id)) return Result::kPropertyNotSupported;
  if (id == kProfileId) return ReportProperty(glob.settings.profile, size, value, size_used);
  // CanBeRead leaves just the progress ratio here. It goes out in fixed point, matching the type
  // that JVTCompGetComponentPropertyInfo reports.
  return ReportProperty(Host::DoubleToFixed(glob.progressRatio), size, value, size_used);
}

Result JVTCompGetComponentPropertyInfo(CompGlob* /*glob*/, Code property_class, Code id, Code* type,
                                       uint32_t* size, uint32_t* flags) {
  if (!CanBeRead(property_class, id)) return Result::kPropertyNotSupported;
  const Code value_type = id == kProfileId ? FourCC("magn") : FourCC("fixd");
  return ReportPropertyInfo({value_type, sizeof(uint32_t), kPropertyFlags}, type, size, flags);
}

Result JVTCompCreateFrameOptions(CompGlob* glob, void*& object) {
  return CreateFrameOptions(glob, object);
}

Result JVTCompExtendedFrameOptionsGetPropertyInfo(CompGlob* /*glob*/, const void* /*object*/,
                                                  Code property_class, Code id, Code* type,
                                                  uint32_t* size, uint32_t* flags) {
  return GetFrameOptionInfo(kFrameOptions, property_class, id, type, size, flags);
}

Result JVTCompExtendedFrameOptionsGetProperty(CompGlob* /*glob*/, const void* object,
                                              Code property_class, Code id, uint32_t size,
                                              void* value, uint32_t* size_used) {
  return GetFrameOption(kFrameOptions, object, property_class, id, size, value, size_used);
}

Result JVTCompExtendedFrameOptionsSetProperty(CompGlob* /*glob*/, void* object, Code property_class,
                                              Code id, uint32_t size, const void* value) {
  return SetFrameOption(kFrameOptions, object, property_class, id, size, value);
}

}  // namespace jvt
