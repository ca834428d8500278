#include "component/decompressor/bands.h"

#include <cstdlib>
#include <new>
#include <span>

#include "component/decompressor/properties.h"
#include "component/decompressor/setup.h"
#include "component/frame_options.h"
#include "host/host.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

using lumivex::Band;
using lumivex::DecompressionRequest;
using lumivex::FrameType;

// What the host keeps for the decompressor with each frame.
struct BandState {
  uint32_t frameId = 0;
  int32_t dataSize = 0;
  bool begun = false;    // Begin band succeeded.
  bool decoded = false;  // The sample has been through the decoder, or there is none.
  bool drawn = false;
  bool drain = false;
  lumivex::FrameOptions* frameOptions = nullptr;
};
constexpr uint32_t kBandStateSize = 52;
static_assert(sizeof(BandState) <= kBandStateSize);

// Null unless the band was begun.
BandState* StateOf(const Band& band) {
  auto* state = static_cast<BandState*>(band.state);
  return state != nullptr && state->begun ? state : nullptr;
}

Result BitstreamFormatOf(Code codec_type, size_t nal_length_size, NalFraming& format) {
  for (const auto framing : {NalFraming::kLength1, NalFraming::kLength2, NalFraming::kLength4}) {
    if (LengthPrefixBytes(framing) != nal_length_size) continue;
    format = codec_type == lumivex::kCodecTypeH264 ? NalFraming::kStartCodes : framing;
    return Result::kOk;
  }
  return Result::kFailed;
}

DecoUsage ReadClientUsage(lumivex::FrameOptions* options) {
  if (options == nullptr) return DecoUsage::kDefault;
  DecoUsage usage = DecoUsage::kDefault;
  const Result read = Host::HubDecompressionFrameOptionsGetProperty(
      options, kH264PropertyClass, kDecoUsageId, sizeof usage, &usage, nullptr);
  if (!Failed(read)) return usage;
  Diagnose(
      "{JVTDecoBeginBand} HubDecompressionFrameOptionsGetProperty returns: %d reset back to "
      "noErr\n",
      static_cast<int>(read));
  return DecoUsage::kDefault;
}

DescribedSize SizeOf(const lumivex::ImageDescription& description, const OutputGeometry& geometry) {
  return {description.width, description.height, geometry.window.width, geometry.window.height};
}

Result OpenDecoder(DecoGlob& glob, const DecompressionRequest& request) {
  AvcConfig config;
  OutputGeometry geometry;
  JVT_TRY(ReadAvcCFromDescription(request.description, config, geometry));
  JVT_TRY(BitstreamFormatOf(request.description->codecType, config.nalLengthSize,
                            glob.bitstreamFormat));
  glob.size = SizeOf(*request.description, geometry);
  glob.clientUsage = ReadClientUsage(request.frameOptions);

  DecoOptions options = 0;
  if (glob.clientUsage == DecoUsage::kPalaver) {
    SetReportRefreshedSlices(options);
    SetReportSkippedSlices(options);
    Diagnose("{JVTDecoBeginBand} SetReport*: %d\n", static_cast<int>(options));
  }
  return JVTLibDecoOpen(config.sps.Bytes(), config.pps.Bytes(), 0, options, glob.decPtr);
}

// The host sizes the destination by the description, and the decoder draws the size that it was
// opened with. A description whose 'avcC' is unreadable is judged by its own fields.
Result CheckPictureSize(const DecoGlob& glob, lumivex::ImageDescription& description) {
  const MutedDiagnostics muted;  // The parser's remarks would come again with every frame.
  AvcConfig config;
  OutputGeometry geometry = {{.width = glob.size.codedWidth, .height = glob.size.codedHeight}};
  const Result read = ReadAvcCFromDescription(&description, config, geometry);
  if (read == Result::kOutOfMemory) return read;
  return SizeOf(description, geometry) == glob.size ? Result::kOk : Result::kParamErr;
}

// The peek alters the sample, so it gets a copy of its own, in a buffer kept from band to band.
Result ReportFrameType(DecoGlob& glob, Band& band, int32_t data_size) {
  JVT_TRY(LoadDecoderData(band, data_size, glob.peeked));
  PeekedSlice slice;
  const Result peeked =
      JVTLibDecoPeekSliceType(*glob.decPtr, glob.bitstreamFormat, glob.peeked.sample, slice);
  const bool is_b_slice = slice.sliceType == 1 || slice.sliceType == 6;
  band.frameType = slice.isIdr  ? FrameType::kKey
                   : is_b_slice ? FrameType::kDroppable
                                : FrameType::kDifference;
  return peeked;
}

// The first `count` numbers of `slices`. Options that refuse the list keep what they held.
void ReportSlices(const DecoGlob& glob, lumivex::FrameOptions* options, Code id,
                  const char* list_name, int32_t count, std::span<const uint16_t> slices) {
  if (glob.clientUsage == DecoUsage::kPalaver && count > kMaxNumSlicesForPalaver) {
    Diagnose(
        "{JVTDecoDecodeBand} InstanceDeco__Get_n%sSlices(decPtr) (%2d) > kMaxNumSlicesForPalaver "
        "(%2d) Reset back to max\n",
        list_name, count, kMaxNumSlicesForPalaver);
    count = kMaxNumSlicesForPalaver;
  }
  slices = slices.first(count);
  // An empty list needs an address too, or the options would keep the previous frame's.
  static constexpr uint16_t kNoSlices = 0;
  (void)Host::HubDecompressionFrameOptionsSetProperty(options, kH264PropertyClass, id,
                                                      slices.size_bytes(),
                                                      slices.empty() ? &kNoSlices : slices.data());
}

Result Decode(DecoGlob& glob, Band& band, BandState& state) {
  JVT_TRY(LoadDecoderData(band, state.dataSize, glob.data));
  const DecodeDamage before = DamageSoFar(*glob.decPtr);
  JVT_TRY(
      JVTLibDecoPushSample(*glob.decPtr, state.frameId, glob.bitstreamFormat, glob.data.sample));
  const DecodeDamage after = DamageSoFar(*glob.decPtr);
  state.decoded = band.outcome.decoded = true;
  band.outcome.damaged =
      after.failedSlices > before.failedSlices || after.concealedMbs > before.concealedMbs;
  if (lumivex::FrameOptions* options = state.frameOptions) {
    const InstanceDeco& decoder = *glob.decPtr;
    ReportSlices(glob, options, kRefreshedSlicesId, "Refreshed",
                 InstanceDeco__Get_nRefreshedSlices(decoder),
                 InstanceDeco__Get_RefreshedSlices(decoder));
    ReportSlices(glob, options, kSkippedSlicesId, "Skipped",
                 InstanceDeco__Get_nSkippedSlices(decoder),
                 InstanceDeco__Get_SkippedSlices(decoder));
  }
  return Result::kOk;
}

bool HasRoomForRows(const Band& band, int width) {
  return band.destination != nullptr && std::abs(int64_t{band.rowBytes}) >= 2 * width;
}

}  // namespace

Result JVTDecoInitialize(DecoGlob& /*glob*/, lumivex::SubcodecInfo& info) {
  info = {.bandStateSize = kBandStateSize,
          .keepsPictures = true,
          .decodesAhead = true,
          .reordersFrames = true,
          .drains = true};
  return Result::kOk;
}

Result JVTDecoBeginBand(DecoGlob& glob, DecompressionRequest& request, Band& band) {
  band.outcome = {};
  if (band.state == nullptr) return Result::kParamErr;
  BandState& state = *new (band.state) BandState;
  if (request.description == nullptr) return Result::kParamErr;
  state.drain = state.decoded =
      request.schedule != nullptr && (request.schedule->flags & lumivex::BandSchedule::kDrain) != 0;
  if ((request.flags & DecompressionRequest::kNewGamma) != 0 && glob.gamma.Needed()) {
    BuildGammaTables(glob.gamma);
  }

  JVT_TRY(glob.decPtr ? CheckPictureSize(glob, *request.description) : OpenDecoder(glob, request));
  glob.currentDescription = request.description;
  state.frameId = request.frameId;
  state.dataSize = state.drain && band.data == nullptr ? 0 : request.description->dataSize;
  state.frameOptions = request.frameOptions;
  JVT_TRY(ReportFrameType(glob, band, state.dataSize));
  state.begun = true;
  return Result::kOk;
}

Result JVTDecoDecodeBand(DecoGlob& glob, Band& band) {
  if (BandState* state = StateOf(band)) (void)Decode(glob, band, *state);
  return Result::kOk;
}

Result JVTDecoDrawBand(DecoGlob& glob, Band& band) {
  BandState* state = StateOf(band);
  band.outcome.drawn = false;
  if (state == nullptr) return Result::kOk;
  if (!state->decoded) (void)Decode(glob, band, *state);
  if (!HasRoomForRows(band, glob.size.codedWidth)) return Result::kOk;

  OutputPictureDesc destination = {.base = band.destination, .rowBytes = band.rowBytes};
  if (JVTLibDecoGetPicture(*glob.decPtr, state->frameId, state->drain, &destination,
                           glob.gamma.Table())) {
    state->drawn = band.outcome.drawn = true;
  }
  return Result::kOk;
}

Result JVTDecoEndBand(DecoGlob& glob, Band& band) {
  const BandState* state = StateOf(band);
  if (state != nullptr && state->decoded && !state->drawn) {
    JVTLibDecoGetPicture(*glob.decPtr, state->frameId, false, nullptr, nullptr);
  }
  return Result::kOk;
}

}  // namespace jvt
