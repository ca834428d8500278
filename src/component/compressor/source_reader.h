// Presents the host's pixel buffers to the encoder: '2vuy' where it lies, ARGB after conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "component/compressor/argb_conversion.h"
#include "component/compressor/frame_queue.h"
#include "control/encoder_library.h"

namespace jvt {

class SourceReader {
 public:
  // Locks the frame's buffer and describes its pixels in `picture`; they stay there while the lock
  // is held and no other frame is read. kParamErr for a frame without pixels, of another size than
  // `width` by `height`, or in another format.
  Result ReadSourceFrame(lumivex::SourceFrame* frame, int width, int height, LockedPixels& lock,
                         SourcePicture& picture);

 private:
  void ConvertFromArgb(SourcePicture& picture);

  // Made for the first ARGB frame.
  std::unique_ptr<ColorConversionTables> colorTables;
  std::vector<uint8_t> planarBuffer;
  std::vector<uint8_t> packedBuffer;
};

}  // namespace jvt
