/*
 * Opens and closes a decompressor instance and settles with the host how pictures will be
 * delivered. Preflight parses the description's 'avcC' extension, then reports pixel format,
 * decoded size, crop and band height, and notes the stream's luma range and gamma in the instance.
 * The gamma handlers work on that same record: one returns the source gamma noted by preflight,
 * the other stores the ratio for which tables are built later.
 */
#include "component/decompressor/setup.h"

#include <cstring>

#include "core/bits.h"
#include "host/host.h"

namespace jvt {
namespace {

using lumivex::CodecCapabilities;

constexpr int16_t kCodecInfoId = -18060;
constexpr uint16_t kTransferBt709 = 1;

// The handle is allocated once and reused by later preflights, but its contents are rewritten each
// time. The list is one format followed by zeros.
Result MakePixelTypes(DecoGlob& glob) {
  static constexpr Code kPixelTypes[4] = {lumivex::kPixelFormat2vuy, 0};
  if (!glob.pixelTypes) glob.pixelTypes.reset(Host::HandleNew(sizeof kPixelTypes, nullptr));
  if (!glob.pixelTypes) return Result::kOutOfMemory;
  std::memcpy(glob.pixelTypes->bytes, kPixelTypes, sizeof kPixelTypes);
  return Result::kOk;
}

// A description without readable colour parameters counts as gamma 2.2, as does any transfer
// function other than 1.
Fixed SourceGammaOf(lumivex::ImageDescription* description) {
  lumivex::ColorParameters color{};
  const Result read =
      Host::HubImageDescPropertyGet(description, lumivex::kImageDescriptionClass,
                                    lumivex::kColorParametersId, sizeof color, &color, nullptr);
  return !Failed(read) && color.transferFunction == kTransferBt709 ? kGamma222 : kGamma22;
}

// A picture is drawn whole, as one band.
CodecCapabilities CapabilitiesFor(const PictureWindow& window,
                                  const lumivex::ImageDescription& description) {
  // For a 1920 by 1088 window and a description of 1920 by 1080, the extra height is 8 and the
  // band height 1088. The narrowing casts rely on the window having passed the 16-bit check in
  // ReadAvcCFromDescription. Cropping at the right or bottom alone sets no flag.
  uint32_t flags = CodecCapabilities::kDrawsPadding | CodecCapabilities::kCorrectsGamma;
  if (window.cropTop != 0 || window.cropLeft != 0) flags |= CodecCapabilities::kCropsTopOrLeft;
  return {.flags = flags,
          .preferredPixelSize = 0,
          .extraWidth = static_cast<int16_t>(window.width - description.width),
          .extraHeight = static_cast<int16_t>(window.height - description.height),
          .minBandHeight = static_cast<int16_t>(window.height),
          .bandHeightStep = static_cast<int16_t>(window.height)};
}

}  // namespace

// No record exists yet, so the first argument is ignored. The delegate is opened as part of this,
// since selectors that the table does not handle are passed to it.
Result JVTDecoOpen(DecoGlob* /*none_yet*/, lumivex::ComponentInstance* self) {
  DecoGlob* glob = NewComponentRecord<DecoGlob>(self);
  return glob != nullptr ? OpenDelegate(*glob) : Result::kOutOfMemory;
}

Result JVTDecoClose(DecoGlob* glob) {
  DisposeComponentRecord(glob);
  return Result::kOk;
}

Result JVTDecoGetCodecInfo(DecoGlob& glob, lumivex::CodecInfo& info) {
  return ReadCodecInfo(glob, kCodecInfoId, info);
}

Result JVTDecoPreflight(DecoGlob& glob, lumivex::DecompressionRequest& request) {
  if (request.description == nullptr || request.capabilities == nullptr) return Result::kParamErr;
  JVT_TRY(MakePixelTypes(glob));
  // Only lent to the request: the instance keeps ownership, so the handle must outlive the host's
  // use of it.
  request.acceptedPixelFormats = glob.pixelTypes.get();

  AvcConfig config;
  OutputGeometry geometry;
  JVT_TRY(ReadAvcCFromDescription(request.description, config, geometry));
  glob.gamma.fullRange = geometry.video_full_range_flag;
  glob.gamma.source = SourceGammaOf(request.description);

  const PictureWindow& window = geometry.window;
  // The decoded size covers the whole window, and the crop rectangle marks the visible part inside
  // it.
  request.decodedWidth = window.width;
  request.decodedHeight = window.height;
  Host::RectangleSet(&request.crop, window.cropLeft, window.cropTop, window.cropRight,
                     window.cropBottom);
  *request.capabilities = CapabilitiesFor(window, *request.description);
  return Result::kOk;
}

Result JVTDecoCompressedSize(DecoGlob& /*glob*/, lumivex::ImageDescription* /*description*/,
                             const uint8_t* data, int32_t /*bytes_there*/,
                             const lumivex::DataLoader* /*loader*/, int32_t& size) {
  size = static_cast<int32_t>(ByteSwap32(Host::MemoryBlockSizeWord(data)));
  return Result::kOk;
}

// Compares addresses, not contents: an equal description at another address counts as different.
Result JVTDecoIsSameDescription(DecoGlob& glob, lumivex::ImageDescription* description,
                                bool& same) {
  same = description == glob.currentDescription;
  return Result::kOk;
}

// Only stores the ratio; GammaCorrection::Table() returns null until a table has been built for
// it. A source of 2.22 with a destination of 2.2 gives exactly 1, which needs no table.
Result JVTDecoGammaRatio(DecoGlob& glob, Fixed source, Fixed destination, bool& corrects) {
  glob.gamma.ratio = GammaRatio(source, destination);
  corrects = true;
  return Result::kOk;
}

// Holds 2.2 until a preflight has read a description.
Result JVTDecoSourceGamma(DecoGlob& glob, Fixed& gamma) {
  gamma = glob.gamma.source;
  return Result::kOk;
}

Result ReadAvcCFromDescription(lumivex::ImageDescription* description, AvcConfig& config,
                               OutputGeometry& geometry) {
  HostHandle extension;
  JVT_TRY(Host::HubImageDescExtensionRead(description, Out(extension), kAvcCExtension, 1));
  // The outputs may already be filled in when the size check below fails, so callers must go by
  // the result. A width of 32768 is refused.
  JVT_TRY(ParseAvcC(LockBytes(extension), config, geometry));
  // The host's sizes and rectangles have 16 bits; it could not size a destination for more.
  const bool fits = geometry.window.width <= INT16_MAX && geometry.window.height <= INT16_MAX;
  return fits ? Result::kOk : Result::kUnsupported;
}

}  // namespace jvt
