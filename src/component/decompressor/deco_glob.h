// The decompressor's instance record.
#pragma once

#include <cstdint>

#include "component/component_record.h"
#include "component/decompressor/gamma.h"
#include "component/decompressor/sample_buffer.h"
#include "core/nal_units.h"
#include "decoder/decoder_library.h"
#include "host/host.h"

namespace jvt {

// The frame option 'usag'.
enum class DecoUsage : uint32_t { kDefault = 0, kPalaver = 1 };

// A description's own size, and the one that its SPS codes.
struct DescribedSize {
  int width, height;
  int codedWidth, codedHeight;

  bool operator==(const DescribedSize&) const = default;
};

struct DecoGlob : ComponentRecord {
  const lumivex::ImageDescription* currentDescription = nullptr;  // Only ever compared.
  HostHandle pixelTypes;
  GammaCorrection gamma;

  // Set by the first band, for good.
  InstanceDecoPtr decPtr;
  NalFraming bitstreamFormat = NalFraming::kStartCodes;
  DescribedSize size{};
  DecoUsage clientUsage = DecoUsage::kDefault;

  SampleBuffer data;
  SampleBuffer peeked;  // The copy that begin band reads the frame type from.
};

}  // namespace jvt
