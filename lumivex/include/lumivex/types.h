// The plain types of the host's interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumivex {

// What routines and component requests answer. Components add codes of their own.
enum class Status : int32_t {
  kOk = 0,
  kEndOfData = -39,
  kNotFound = -43,
  kParamErr = -50,
  kOutOfMemory = -108,
  kMissingExport = -2094,
  kUnbound = -2095,
  kBadValueSize = -2184,
  kPropertyNotSupported = -2195,
  kBadInstance = static_cast<int32_t>(0x80008001),
  kUnimplemented = static_cast<int32_t>(0x80008002),
};

// A four-character code, the first character in the highest byte.
using Code = uint32_t;
consteval Code FourCC(const char (&text)[5]) {
  Code code = 0;
  for (int i = 0; i < 4; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

// 16.16 fixed point.
using Fixed = int32_t;
inline constexpr Fixed kFixedOne = 0x10000;
inline constexpr Fixed kGamma22 = 0x23333;  // 2.2, the gamma of the host's pictures.

// `right` and `bottom` are exclusive.
struct Rect {
  int16_t top, left, bottom, right;
};

struct ByteRange {
  size_t location, length;
};

// A resizable block. `bytes` moves when the block is resized, unless the handle is locked.
struct HandleRecord {
  uint8_t* bytes;
};
using Handle = HandleRecord*;

// An atom container is a handle, so that it can be stored and given back as plain bytes: a run of
// atoms, each its whole size, its type and its id (32 bits, big-endian) and then its data.
using AtomContainer = Handle;
enum class Atom : uint32_t { kRoot = 0, kNone = 0 };

inline constexpr Code kPixelFormat2vuy = FourCC("2vuy");  // Packed 4:2:2: Cb, Y0, Cr, Y1.
inline constexpr Code kPixelFormatArgb = 32;

// What a sample holds. The host keeps extensions and properties behind these fields, so only the
// host makes one.
struct ImageDescription {
  Code codecType;
  int16_t width, height;  // As shown, without padding.
  int32_t dataSize;       // Of the sample at hand.
};

// The value of the image description property 'nclc'. The numbers are those of H.264 E.2.1.
#pragma pack(push, 2)
struct ColorParameters {
  Code kind;  // 'nclc'
  uint16_t primaries, transferFunction, matrix;
};
#pragma pack(pop)
static_assert(sizeof(ColorParameters) == 10);
inline constexpr Code kImageDescriptionClass = FourCC("idsc");
inline constexpr Code kColorParametersId = FourCC("nclc");

inline constexpr Code kSessionOptionsClass = FourCC("icso");

enum class NumberType : int32_t { kInt32 = 3, kDouble = 13 };

// Objects of the host, counted by reference and known to others by address only.
struct ComponentInstance;
struct EncodedFrame;
struct FrameOptions;
struct MultiPassStorage;
struct PixelBuffer;
struct PnObject;  // A number, string, array, dictionary or data object.
struct Session;
struct SessionOptions;
struct SourceFrame;

// How a collection treats what is put into it; see PnNamedConstant.
struct PnCallbacks;

}  // namespace lumivex
