// The requests of image compressors and decompressors, and the records that travel with them.
#pragma once

#include <cstdint>

#include "lumivex/component.h"
#include "lumivex/types.h"

namespace lumivex {

inline constexpr Code kCompressorType = FourCC("imcp");
inline constexpr Code kDecompressorType = FourCC("imdc");
// The decompressor subtype of the base codec, which every codec opens as its delegate.
inline constexpr Code kBaseCodecSubtype = FourCC("base");

inline constexpr Code kCodecTypeAvc1 = FourCC("avc1");  // NAL units behind their lengths.
inline constexpr Code kCodecTypeH264 = FourCC("h264");  // NAL units behind start codes.

// The start of a component's 'cdci' resource.
struct CodecInfo {
  char name[32];
  char vendor[16];
  uint32_t version;
  Code componentType;
  Code codecType;
  Code pixelFormat;  // Of the uncompressed side.
  uint16_t depth;
  uint16_t blockSize;  // Pictures are padded to a multiple of this.
  uint16_t maxWidth, maxHeight;
};
static_assert(sizeof(CodecInfo) == 72);
inline constexpr Code kCodecInfoResource = FourCC("cdci");

// Gives a decompressor its sample piecemeal:
//   (&data, n > 0)    makes n bytes readable at *data, which may move; kEndOfData if fewer are left
//   (&data, 0)        says that all before *data has been read
//   (nullptr, -n)     steps the stream back by n bytes
struct DataLoader {
  Status (*load)(const uint8_t** data, int32_t bytes, void* reference);  // Null: none.
  void* reference;
};

// A decompressor's answer to the initialise request.
struct SubcodecInfo {
  uint32_t bandStateSize;  // Bytes that the host keeps for it with each frame.
  bool keepsPictures;      // Frames depend on earlier ones.
  bool decodesAhead;       // Decode band may come long before draw band.
  bool reordersFrames;     // Draw band gives the next picture in display order.
  bool drains;             // It knows BandSchedule::kDrain.
};

// A decompressor's answer to the preflight request.
struct CodecCapabilities {
  static constexpr uint32_t kDrawsPadding = 0x2000;
  static constexpr uint32_t kCorrectsGamma = 0x10000;
  static constexpr uint32_t kCropsTopOrLeft = 0x800000;

  uint32_t flags;
  int16_t preferredPixelSize;       // 0: see the accepted pixel formats.
  int16_t extraWidth, extraHeight;  // What is drawn beyond the description's size.
  int16_t minBandHeight, bandHeightStep;
};

struct BandSchedule {
  // The band has no new data; it asks for a picture that is still waiting.
  static constexpr uint32_t kDrain = 2;

  uint32_t flags;
};

// What preflight and begin band are about.
struct DecompressionRequest {
  static constexpr uint32_t kNewGamma = 0x800;

  ImageDescription* description;
  uint32_t frameId;
  uint32_t flags;
  int16_t destinationPixelSize;  // In bits.
  Code destinationPixelFormat;   // 0: known by its size only.
  const BandSchedule* schedule;  // May be null.
  FrameOptions* frameOptions;    // May be null.

  // Written by preflight.
  CodecCapabilities* capabilities;
  Handle acceptedPixelFormats;  // Codes, ended by 0. The decompressor keeps the handle.
  int32_t decodedWidth, decodedHeight;
  Rect crop;
};

enum class FrameType : uint8_t { kUnknown = 0, kKey = 1, kDifference = 2, kDroppable = 3 };

// Decode band and draw band always answer kOk; this is what came of them.
struct BandOutcome {
  bool decoded;  // The sample has been through the decoder.
  bool damaged;  // Slices of it were refused, or macroblocks concealed.
  bool drawn;    // The last draw band wrote a picture.
};

// One frame on its way from begin band to end band.
struct Band {
  uint8_t* destination;  // Room for the decoded size that preflight reported.
  int32_t rowBytes;
  const uint8_t* data;
  DataLoader loader;
  void* state;          // SubcodecInfo::bandStateSize bytes, aligned for any type.
  FrameType frameType;  // Written by begin band.
  BandOutcome outcome;  // Cleared by begin band.
};

// The flags of an emitted sample.
inline constexpr uint32_t kSampleNotSync = 1;
inline constexpr uint32_t kSamplePartialSync = 0x10000;
inline constexpr uint32_t kSampleDroppable = 0x08000000;
inline constexpr uint32_t kSampleEarlierDisplayTimesAllowed = 0x40000000;

// The mode flags of a compression pass.
inline constexpr uint32_t kPassEmitsFrames = 1;
inline constexpr uint32_t kPassNeedsNoPixels = 2;
inline constexpr uint32_t kPassWritesStorage = 4;
inline constexpr uint32_t kPassReadsStorage = 8;
inline constexpr uint32_t kPassNotReadyToEmit = 16;

namespace request {

// Both directions. An extended frame options object is the component's own; the host keeps one in
// each FrameOptions.
inline constexpr Request<0, CodecInfo*> kGetCodecInfo;
inline constexpr Request<61, void** /*object*/> kCreateFrameOptions;
inline constexpr Request<62, void* /*object*/> kDisposeFrameOptions;
inline constexpr Request<63, const void* /*from*/, void* /*to*/> kCopyFrameOptions;
inline constexpr Request<64, const void* /*object*/, Code /*class*/, Code /*id*/, Code* /*type*/,
                         uint32_t* /*size*/, uint32_t* /*flags*/>
    kGetFrameOptionInfo;
inline constexpr Request<65, const void* /*object*/, Code /*class*/, Code /*id*/, uint32_t /*size*/,
                         void* /*value*/, uint32_t* /*size used*/>
    kGetFrameOption;
inline constexpr Request<66, void* /*object*/, Code /*class*/, Code /*id*/, uint32_t /*size*/,
                         const void* /*value*/>
    kSetFrameOption;

// Compressors.
inline constexpr Request<2, PixelBuffer* /*source*/, const Rect*, int16_t /*depth*/,
                         uint32_t /*quality*/, int32_t* /*size*/>
    kMaxCompressedSize;
inline constexpr Request<12, Handle /*settings*/> kGetSettings;
inline constexpr Request<13, Handle /*settings*/> kSetSettings;
// The host takes over the reference to the pixel-buffer attributes.
inline constexpr Request<55, Session*, SessionOptions*, ImageDescription*, void* /*reserved*/,
                         PnObject** /*attributes*/>
    kPrepareToCompressFrames;
inline constexpr Request<56, SourceFrame*, uint32_t /*flags*/> kEncodeFrame;
inline constexpr Request<57, SourceFrame*, uint32_t /*flags*/> kCompleteFrame;
inline constexpr Request<58, uint32_t /*mode*/, uint32_t /*flags*/, MultiPassStorage*> kBeginPass;
inline constexpr Request<59> kEndPass;
inline constexpr Request<60, MultiPassStorage*, bool* /*done*/, uint32_t* /*next mode*/>
    kProcessBetweenPasses;

// Decompressors.
inline constexpr Request<8, ImageDescription*, const uint8_t* /*data*/, int32_t /*bytes there*/,
                         const DataLoader*, int32_t* /*size*/>
    kCompressedSize;
inline constexpr Request<16, ImageDescription*, bool* /*same*/> kIsSameDescription;
inline constexpr Request<40, Fixed /*source*/, Fixed /*destination*/, bool* /*corrects*/>
    kGammaRatio;
inline constexpr Request<41, Fixed* /*gamma*/> kSourceGamma;
inline constexpr Request<0x200, DecompressionRequest*> kPreflight;
inline constexpr Request<0x201, SubcodecInfo*> kInitialize;
inline constexpr Request<0x202, DecompressionRequest*, Band*, uint32_t /*flags*/> kBeginBand;
inline constexpr Request<0x203, Band*> kDrawBand;
inline constexpr Request<0x204, Band*, int16_t /*result*/, uint32_t /*flags*/> kEndBand;
inline constexpr Request<0x205> kBandsWillStart;
inline constexpr Request<0x206> kBandsWillStop;
inline constexpr Request<0x20F, Band*, uint32_t /*flags*/> kDecodeBand;

}  // namespace request
}  // namespace lumivex
