// The compressor's instance record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "component/component_record.h"
#include "component/compressor/frame_queue.h"
#include "component/compressor/settings.h"
#include "component/compressor/source_reader.h"
#include "control/encoder_library.h"
#include "core/nal_units.h"
#include "host/host.h"

namespace jvt {

struct CompGlob : ComponentRecord {
  static constexpr NalFraming nalOutputFormat = NalFraming::kLength4;

  CompSettings settings;

  // The session. The host keeps it and its description alive while it sends frames.
  lumivex::Session* session = nullptr;
  HostOwned<lumivex::SessionOptions, Host::HubSessionOptionsRelease> sessionOptions;
  lumivex::ImageDescription* imageDescription = nullptr;
  int width = 0;
  int height = 0;
  size_t encodedFrameBufferSize = 0;

  // Made by InitEncoder, when the first frame or pass needs them.
  CompHandle encoder;
  HostBlock outputBlock;  // For the largest coded picture.
  size_t outputBlockBytes = 0;

  SourceReader sourceReader;
  FrameQueue queue;

  // The running pass.
  lumivex::MultiPassStorage* multiPassStorage = nullptr;
  bool isCountingPass = false;
  bool countingPassRan = false;
  uint32_t framesSubmitted = 0;
  uint32_t multiPassFrameIndex = 0;  // The next picture in coding order, as the storage's key.
  float progressRatio = ProgressStatus::kCountingPassWeight;

  // Other passes store their pictures, and tell the session nothing about any frame.
  bool PassEmitsFrames() const {
    const PassKind kind =
        JVTLibCompIsOpen(encoder) ? JVTLibCompGetPassKind(*encoder) : PassKind::kSingle;
    return kind == PassKind::kSingle || kind == PassKind::kOutput;
  }

  std::span<uint8_t> OutputBuffer() const { return {outputBlock.get(), outputBlockBytes}; }
};

}  // namespace jvt
