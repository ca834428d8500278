// The host as a program that links it sees it: `Lumivex::HandleNew(...)` calls any routine.
//
// To compress, see lumivex/compression_sequence.h; to decompress, lumivex/decompression_sequence.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "lumivex/component.h"
#include "lumivex/dispatcher.h"
#include "lumivex/image_codec.h"
#include "lumivex/out.h"
#include "lumivex/routines.h"
#include "lumivex/types.h"

namespace lumivex {

// Times are in units of 1 / timeScale seconds.
struct FrameTiming {
  int64_t displayTime;
  int64_t duration;
  int32_t timeScale;
};

// What became of one source frame. The bytes are lent for the call only.
struct CompressedSample {
  bool dropped;  // Then only the timing is set.
  FrameTiming timing;
  std::span<const uint8_t> bytes;
  uint32_t flags;
  char type;  // 'I', 'P' or 'B'.
};

// Called from within the compressor, which fails with what it answers. It must not throw.
struct SampleSink {
  Status (*deliver)(const CompressedSample& sample, void* reference);
  void* reference;
};

struct PixelBufferLayout {
  Code pixelFormat;
  int32_t width, height;
  int32_t extendedRight, extendedBottom;  // Pixels of padding.

  bool operator==(const PixelBufferLayout&) const = default;
};

// What the host holds for plug-ins and clients. All is 0 once everything has been given back.
struct Census {
  int instances;
  int blocks;
  int handles;
  int sourceFrames;
  int encodedFrames;
  int otherObjects;
  int locks;  // Of pixel buffers: locks less unlocks.

  bool operator==(const Census&) const = default;
};

inline constexpr uint32_t kClientGroup = 0x7F;
inline constexpr uint32_t kAnyRoutine = 0;

struct DirectLink {
  using Result = Status;
  static constexpr auto Dispatch = theLumivexDispatcher;
};

struct Lumivex : Routines<DirectLink> {
  // clang-format off

  // Loads the codec plug-in of this file name from the host library's folder, for good, and
  // registers its components. Loading it again does no harm.
  static constexpr R<0x007F0001, Status(const char* file_name)> ComponentLoadPlugIn{};

  // Sets a named preference for this process; a null value removes it.
  static constexpr R<0x007F0010, Status(const char* name, const char* value)> PreferencesSetNamed{};

  static constexpr R<0x007F0020, ImageDescription*(Code codec_type, int16_t width, int16_t height)>
      HubImageDescNew{};
  static constexpr R<0x007F0021, void(ImageDescription*)> HubImageDescRelease{};

  static constexpr R<0x007F0030, SessionOptions*()> HubSessionOptionsNew{};
  static constexpr R<0x007F0031, Set<SessionOptions>> HubSessionOptionsSetProperty{};

  // Options for frames of this compressor or decompressor, which answers for their properties.
  static constexpr R<0x007F0040, Status(ComponentInstance*, FrameOptions**)> HubFrameOptionsNew{};
  static constexpr R<0x007F0041, void(FrameOptions*)> HubFrameOptionsRelease{};
  static constexpr R<0x007F0042, Set<FrameOptions>> HubFrameOptionsSetProperty{};
  static constexpr R<0x007F0043, void(FrameOptions*, bool)> HubFrameOptionsSetForceKey{};

  // Prepares the compressor for frames of this size. The compressor keeps the session's address,
  // so close it first.
  static constexpr R<0x007F0050, Status(ComponentInstance* compressor, int16_t width,
                                        int16_t height, SessionOptions*, SampleSink, Session**)>
      HubSessionNew{};
  static constexpr R<0x007F0051, void(Session*)> HubSessionRelease{};
  static constexpr R<0x007F0052, ImageDescription*(Session*)> HubSessionImageDescription{};
  static constexpr R<0x007F0053, PnObject*(Session*)> HubSessionPixelBufferAttributes{};
  // A buffer as the compressor asked for them. Released buffers are used again, uncleared.
  static constexpr R<0x007F0054, Status(Session*, PixelBuffer**)> HubSessionNewPixelBuffer{};
  // Retains the buffer (null in a pass that needs no pixels) and copies the options (or null).
  static constexpr R<0x007F0055, Status(Session*, PixelBuffer*, FrameTiming, FrameOptions*)>
      HubSessionEncodeFrame{};
  // Has the compressor finish the frames that it holds, up to and including this display time.
  static constexpr R<0x007F0056, Status(Session*, int64_t display_time)> HubSessionCompleteFrames{};

  static constexpr R<0x007F0060, MultiPassStorage*()> HubMultiPassStorageNew{};
  static constexpr R<0x007F0061, void(MultiPassStorage*)> HubMultiPassStorageRelease{};

  // Each answers null or 0 for an object of another kind.
  static constexpr R<0x007F0070, PnObject*(PnObject* dictionary, const char* key)>
      PnDictionaryValue{};
  static constexpr R<0x007F0071, PnObject*(PnObject* array, size_t index)> PnArrayValue{};
  static constexpr R<0x007F0072, double(PnObject* number)> PnNumberValue{};
  static constexpr R<0x007F0073, const char*(PnObject* string)> PnStringText{};

  // Zeroed. Formats other than '2vuy' have four bytes per pixel.
  static constexpr R<0x007F0080, Status(PixelBufferLayout, PixelBuffer**)> RxBufferNew{};
  static constexpr R<0x007F0081, void(PixelBuffer*)> RxBufferRelease{};

  static constexpr R<0x007F0090, Census()> HostCensus{};
  // Makes the n-th call from now of one routine, or of kAnyRoutine, fail as if memory were short;
  // n = 0 calls that off. Only routines of lumivex/routines.h that can fail count. Answers whether
  // the failure set up before this one was still to come.
  static constexpr R<0x007F0091, bool(uint32_t selector, int n)> HostFailCall{};

  // clang-format on
};

// Sends a request: `Send(instance, request::kDrawBand(&band))`.
inline Status Send(ComponentInstance* instance, const ComponentParameters& request) {
  return Status{_CallComponent(instance, &request)};
}

struct GiveBack {
  void operator()(ComponentInstance* p) const { Lumivex::ComponentInstanceClose(p); }
  void operator()(FrameOptions* p) const { Lumivex::HubFrameOptionsRelease(p); }
  void operator()(HandleRecord* p) const { Lumivex::HandleDispose(p); }
  void operator()(ImageDescription* p) const { Lumivex::HubImageDescRelease(p); }
  void operator()(MultiPassStorage* p) const { Lumivex::HubMultiPassStorageRelease(p); }
  void operator()(PixelBuffer* p) const { Lumivex::RxBufferRelease(p); }
  void operator()(PnObject* p) const { Lumivex::PnObjectRelease(p); }
  void operator()(Session* p) const { Lumivex::HubSessionRelease(p); }
  void operator()(SessionOptions* p) const { Lumivex::HubSessionOptionsRelease(p); }
};

// A client's reference to an object of the host.
template <typename T>
using Owned = std::unique_ptr<T, GiveBack>;

}  // namespace lumivex
