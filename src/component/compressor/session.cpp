#include "component/compressor/session.h"

#include <array>
#include <vector>

#include "component/avc_config.h"
#include "component/compressor/pixel_buffer_attributes.h"
#include "component/compressor/presets.h"
#include "component/description_extension.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// Codes of H.264 Tables E-3 to E-5.
constexpr uint32_t kBt709 = 1;
constexpr uint32_t kBt601 = 6;

// A picture of at least this size counts as high definition.
constexpr int kMinHdWidth = 840;
constexpr int kMinHdHeight = 648;

constexpr Code kWantedPixelFormats[] = {lumivex::kPixelFormat2vuy};

void ForgetSession(CompGlob& glob) {
  glob.session = nullptr;
  JVTLibCompClose(glob.encoder);
  glob.queue.Clear();
  glob.multiPassStorage = nullptr;
  if (glob.countingPassRan) glob.settings.numberOfFramesToEncode = 0;  // That of another clip.
  glob.isCountingPass = glob.countingPassRan = false;
  glob.framesSubmitted = glob.multiPassFrameIndex = 0;
}

// Unless the client has named the colours, they follow from the size.
Result DescribeColors(CompGlob& glob) {
  CompSettings& settings = glob.settings;
  if (!settings.colorInfoSet) {
    const bool is_hd = glob.width >= kMinHdWidth && glob.height >= kMinHdHeight;
    settings.colorPrimaries = settings.colorMatrix = is_hd ? kBt709 : kBt601;
    settings.transferFunction = kBt709;
  }
  const lumivex::ColorParameters colors = {lumivex::kColorParametersId,
                                           static_cast<uint16_t>(settings.colorPrimaries),
                                           static_cast<uint16_t>(settings.transferFunction),
                                           static_cast<uint16_t>(settings.colorMatrix)};
  JVT_TRY(Host::HubImageDescPropertySet(glob.imageDescription, lumivex::kImageDescriptionClass,
                                        lumivex::kColorParametersId, sizeof colors, &colors));
  settings.colorInfoSet = 1;
  return Result::kOk;
}

Result OpenEncoder(CompGlob& glob) {
  compParams params = JVTLibCompDefaultParams();
  params.width = glob.width;
  params.height = glob.height;
  params.internalMultiPassStorage = !glob.settings.isMultiPass || glob.multiPassStorage == nullptr;
  JVT_TRY(SetCompParameters(glob.settings, params));
  JVT_TRY(JVTLibCompOpen(glob.settings.numberOfFramesToEncode, params, glob.encoder));
  glob.outputBlockBytes = JVTLibCompMaxFrameBytes(*glob.encoder, glob.nalOutputFormat);
  glob.outputBlock = NewHostBlock(glob.outputBlockBytes);
  return glob.outputBlock ? BuildDescriptionAvcC(glob) : Result::kOutOfMemory;
}

}  // namespace

Result JVTCompPrepareToCompressFrames(CompGlob& glob, lumivex::Session* session,
                                      lumivex::SessionOptions* options,
                                      lumivex::ImageDescription& description, void* /*reserved*/,
                                      lumivex::PnObject*& attributes) {
  Diagnose("{JVTCompPrepareToCompressFrames}\n");
  ForgetSession(glob);
  Host::HubSessionOptionsRetain(options);
  glob.sessionOptions.reset(options);
  glob.imageDescription = &description;
  glob.width = description.width;
  glob.height = description.height;
  JVT_TRY(DescribeColors(glob));

  CompSettings& settings = glob.settings;
  const MatrixKind matrix = settings.colorPrimaries == kBt709 ? MatrixKind::k709 : MatrixKind::k601;
  HostObject wanted;
  JVT_TRY(BuildPixelBufferAttributes(glob.width, glob.height, matrix, kWantedPixelFormats, wanted));
  attributes = wanted.release();

  glob.session = session;
  glob.encodedFrameBufferSize = size_t{4} * glob.width * glob.height + 16;
  GetSettings(options, settings);
  glob.isCountingPass = settings.isMultiPass && settings.numberOfFramesToEncode == 0;
  return Result::kOk;
}

Result InitEncoder(CompGlob& glob) {
  Diagnose("{InitEncoder()}\n");
  if (glob.session == nullptr) return Result::kParamErr;
  const Result result = CatchOutOfMemory([&] { return OpenEncoder(glob); });
  if (Failed(result)) JVTLibCompClose(glob.encoder);
  return result;
}

Result BuildDescriptionAvcC(const CompGlob& glob) {
  std::array<uint8_t, kMaxParameterSetBytes> sps_buffer, pps_buffer;
  std::span<uint8_t> sps = sps_buffer, pps = pps_buffer;
  JVT_TRY(JVTLibCompGetSPS(*glob.encoder, NalFraming::kStartCodes, sps));
  JVT_TRY(JVTLibCompGetPPS(*glob.encoder, NalFraming::kStartCodes, pps));
  std::vector<uint8_t> record;
  JVT_TRY(BuildAvcC(NalFraming::kStartCodes, sps, pps, glob.nalOutputFormat, record));
  return ReplaceDescriptionExtension(record, kAvcCExtension, glob.imageDescription);
}

}  // namespace jvt
