/*
 * Answers questions about an H.264 stream from its 'avcC' record, and ties the decompressor's
 * frame options to the code shared with the other component. A property request is first checked
 * by id and class, then the record is parsed afresh and the answer is taken from the resulting
 * geometry. No state is kept between calls, so the instance's storage goes unused. The frame
 * option handlers only add the description of this component's number and pass everything on.
 */
#include "component/decompressor/properties.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "component/avc_config.h"
#include "component/decompressor/deco_glob.h"
#include "component/frame_options.h"
#include "component/property.h"

namespace jvt {
namespace {

using lumivex::ColorParameters;
using lumivex::kColorParametersId;

constexpr Code kAvc1PropertyClass = FourCC("avc1");
constexpr uint32_t kPropertyFlags = 136;  // Can be read at any time, given an 'avcC' record.

// The shared setter refuses a usage above `maxNumber` with kParamErr, so an enumerator added
// beyond kPalaver needs this limit raised too.
constexpr FrameOptionsKind kFrameOptions = {
    .prefix = "JVTDeco",
    .numberId = kDecoUsageId,
    .numberType = FourCC("ui32"),
    .numberSize = sizeof(DecoUsage),
    .maxNumber = static_cast<uint32_t>(DecoUsage::kPalaver)};

// Nothing for an id that is not one of the numbers.
std::optional<int32_t> NumberOf(Code id, const OutputGeometry& geometry) {
  // clang-format off
  switch (id) {
    // The size to be shown, after cropping, which can be smaller than the size decoded.
    case FourCC("wdth"): return geometry.window.CroppedWidth();
    case FourCC("hght"): return geometry.window.CroppedHeight();
    case FourCC("vfmt"): return geometry.video_format;
    case FourCC("vdfr"): return geometry.video_full_range_flag;
    case FourCC("clrp"): return geometry.colour_primaries;
    // Given as the stream codes it: 6 stays 6 here, while the combined colour parameters turn it
    // into 1.
    case FourCC("trnc"): return geometry.transfer_characteristics;
    case FourCC("mtrc"): return geometry.matrix_coefficients;
    case FourCC("pxar"): return geometry.aspect_ratio_idc;
    default: return std::nullopt;
  }
  // clang-format on
}

// Whether an id is known is found by asking for its number in a default geometry and ignoring the
// value. The switch above is thus the one list of numeric ids, and must cope with a geometry that
// nothing has filled in.
std::optional<PropertyInfo> InfoOf(Code id) {
  if (id == kColorParametersId) {
    return PropertyInfo{FourCC("exte"), sizeof(ColorParameters), kPropertyFlags};
  }
  if (!NumberOf(id, {})) return std::nullopt;
  return PropertyInfo{FourCC("long"), sizeof(int32_t), kPropertyFlags};
}

// Transfer functions 6 and 1 are the same curve and matrices 5 and 6 the same weights (H.264
// Tables E-4 and E-5); the host knows one of each pair.
ColorParameters ColorParametersOf(const OutputGeometry& geometry) {
  // A stream with transfer 6 and matrix 5 is reported as transfer 1 and matrix 6. Primaries pass
  // through unchanged.
  const int transfer = geometry.transfer_characteristics;
  const int matrix = geometry.matrix_coefficients;
  return {kColorParametersId, static_cast<uint16_t>(geometry.colour_primaries),
          static_cast<uint16_t>(transfer == 6 ? 1 : transfer),
          static_cast<uint16_t>(matrix == 5 ? 6 : matrix)};
}

}  // namespace

// `value` is both input and output, so the record's address is copied out before an answer is
// written over it. Parsing fills local variables, and a failure up to that point leaves the
// caller's address intact.
Result JVTDecoGetComponentProperty(ComponentRecord* /*storage*/, Code property_class, Code id,
                                   uint32_t size, void* value, uint32_t* size_used) {
  const auto info = InfoOf(id);
  if (!info || (property_class != kAvc1PropertyClass && property_class != kH264PropertyClass)) {
    return Result::kPropertyNotSupported;
  }
  if (value == nullptr) return Result::kParamErr;
  const uint8_t* record = nullptr;
  // The buffer must hold the larger of the address and the answer. With 8-byte pointers a size of
  // 4 is refused even for a 4-byte number. This check has to come before the address is read.
  if (size < std::max<size_t>(info->size, sizeof record)) return Result::kBadValueSize;
  std::memcpy(&record, value, sizeof record);
  if (record == nullptr) return Result::kParamErr;

  AvcConfig config;
  OutputGeometry geometry;
  JVT_TRY(ParseAvcC({record, size}, config, geometry));
  // Ids unknown to the switch were turned away above, so having no number here means the colour
  // parameters were asked for.
  if (const auto number = NumberOf(id, geometry)) {
    return ReportProperty(*number, size, value, size_used);
  }
  // An absent colour description is an error for the combined property only; the single colour
  // numbers have already been returned without this test.
  if (!geometry.colour_description_present_flag) return Result::kNoColourDescription;
  return ReportProperty(ColorParametersOf(geometry), size, value, size_used);
}

// Needs no stream, since type, size and flags depend on the id alone.
Result JVTDecoGetComponentPropertyInfo(ComponentRecord* /*storage*/, Code property_class, Code id,
                                       Code* type, uint32_t* size, uint32_t* flags) {
  const auto info = InfoOf(id);
  if (!info || property_class != kAvc1PropertyClass) return Result::kPropertyNotSupported;
  return ReportPropertyInfo(*info, type, size, flags);
}

// Takes no kind, because the options object has the same layout for both components. For the same
// reason the dispatch table lists the shared dispose and copy functions directly.
Result JVTDecoCreateFrameOptions(ComponentRecord* storage, void*& object) {
  return CreateFrameOptions(storage, object);
}

Result JVTDecoExtendedFrameOptionsGetPropertyInfo(ComponentRecord* /*storage*/,
                                                  const void* /*object*/, Code property_class,
                                                  Code id, Code* type, uint32_t* size,
                                                  uint32_t* flags) {
  return GetFrameOptionInfo(kFrameOptions, property_class, id, type, size, flags);
}

Result JVTDecoExtendedFrameOptionsGetProperty(ComponentRecord* /*storage*/, const void* object,
                                              Code property_class, Code id, uint32_t size,
                                              void* value, uint32_t* size_used) {
  return GetFrameOption(kFrameOptions, object, property_class, id, size, value, size_used);
}

Result JVTDecoExtendedFrameOptionsSetProperty(ComponentRecord* /*storage*/, void* object,
                                              Code property_class, Code id, uint32_t size,
                                              const void* value) {
  return SetFrameOption(kFrameOptions, object, property_class, id, size, value);
}

}  // namespace jvt
