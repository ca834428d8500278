#include "component/compressor/source_reader.h"

#include <algorithm>

#include "core/block_geometry.h"

namespace jvt {
namespace {

using lumivex::kPixelFormat2vuy;
using lumivex::kPixelFormatArgb;

static_assert(SourcePicture::kFormat2vuy == kPixelFormat2vuy);

// The encoder has no use for padding beyond whole macroblocks.
int PaddedSize(int size, int32_t extended_pixels) {
  return size + std::clamp(extended_pixels, 0, kMbSize * RoundUpToMbs(size) - size);
}

}  // namespace

Result SourceReader::ReadSourceFrame(lumivex::SourceFrame* frame, int width, int height,
                                     LockedPixels& lock, SourcePicture& picture) {
  lumivex::PixelBuffer* buffer = Host::HubSourceFramePixelBuffer(frame);
  if (buffer == nullptr) return Result::kParamErr;
  const Code format = Host::RxBufferPixelFormat(buffer);
  if (format != kPixelFormat2vuy && format != kPixelFormatArgb) return Result::kParamErr;
  if (Host::RxBufferWidth(buffer) != width || Host::RxBufferHeight(buffer) != height) {
    return Result::kParamErr;
  }
  JVT_TRY(Host::RxBufferLockBase(buffer, 0));
  lock.reset(buffer);

  int32_t right = 0, bottom = 0;
  Host::RxBufferExtendedPixels(buffer, nullptr, &right, nullptr, &bottom);
  picture.baseAddress = Host::RxBufferBaseAddress(buffer);
  picture.rowBytes = Host::RxBufferRowBytes(buffer);
  picture.pixelFormat = format;
  picture.width = PaddedSize(width, right);
  picture.height = PaddedSize(height, bottom);
  if (format == kPixelFormatArgb) ConvertFromArgb(picture);
  return Result::kOk;
}

void SourceReader::ConvertFromArgb(SourcePicture& picture) {
  if (!colorTables) {
    colorTables = NewColorConversionTables();
    MakeGammaTables(lumivex::kGamma22, *colorTables);
  }
  PlanarPicture planar = {.width = picture.width, .height = picture.height};
  planarBuffer.resize(planar.Size());
  planar.samples = planarBuffer.data();
  ConvertARGBToYCbCr420(picture.baseAddress, picture.rowBytes, *colorTables, planar);

  const ptrdiff_t row_bytes = 4 * planar.ChromaWidth();
  packedBuffer.resize(row_bytes * planar.height);
  RepackPlanarTo2vuy(planar, packedBuffer.data(), row_bytes);
  picture.baseAddress = packedBuffer.data();
  picture.rowBytes = row_bytes;
  picture.pixelFormat = kPixelFormat2vuy;
}

}  // namespace jvt
