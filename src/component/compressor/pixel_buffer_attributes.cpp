/*
 * Describes to the host, as a dictionary, the pixel buffers that the compressor asks for: formats,
 * size, extension to whole macroblocks, gamma and matrix. The helpers return null on failure and
 * `add` turns a null into kOutOfMemory, so the entries can be written one after another without
 * separate checks.
 */
#include "component/compressor/pixel_buffer_attributes.h"

#include <utility>

#include "core/block_geometry.h"

namespace jvt {
namespace {

using lumivex::NumberType;
using lumivex::PnObject;

// Each is null when memory is short.

HostObject NewInteger(int32_t value) {
  return HostObject(Host::PnNumberCreate(nullptr, NumberType::kInt32, &value));
}

HostObject NewDouble(double value) {
  return HostObject(Host::PnNumberCreate(nullptr, NumberType::kDouble, &value));
}

HostObject NewCodeArray(std::span<const Code> codes) {
  HostObject array(
      Host::PnArrayCreateMutable(nullptr, 0, Host::PnNamedConstant("kPnTypeArrayCallBacks")));
  if (!array) return nullptr;
  for (const Code code : codes) {
    const HostObject number = NewInteger(static_cast<int32_t>(code));
    // One failed number or append gives up the whole array, so a list that lacks a format is not
    // returned.
    if (!number || Failed(Host::PnArrayAppend(array.get(), number.get()))) return nullptr;
  }
  return array;
}

HostObject NewDictionary() {
  return HostObject(Host::PnDictionaryCreateMutable(
      nullptr, 0, Host::PnNamedConstant("kPnTypeDictionaryKeyCallBacks"),
      Host::PnNamedConstant("kPnTypeDictionaryValueCallBacks")));
}

// A height of 1080 takes 68 macroblocks of 16, or 1088 rows, so the extension is 8; a width of
// 1920 is 120 whole macroblocks and needs 0.
int ExtensionToWholeMbs(int size) { return kMbSize * RoundUpToMbs(size) - size; }

}  // namespace

Result BuildPixelBufferAttributes(int width, int height, MatrixKind matrix,
                                  std::span<const Code> pixel_formats, HostObject& attributes) {
  HostObject dictionary = NewDictionary();
  if (!dictionary) return Result::kOutOfMemory;
  const auto add = [&](const char* name, PnObject* value) {
    PnObject* key = Host::PnStringConstant(name);
    if (key == nullptr || value == nullptr) return Result::kOutOfMemory;
    return Host::PnDictionarySetValue(dictionary.get(), key, value);
  };
  // The temporary object lives to the end of the full expression, so the bare pointer stays valid
  // throughout the call.
  JVT_TRY(add("PixelFormatType", NewCodeArray(pixel_formats).get()));
  JVT_TRY(add("Width", NewInteger(width).get()));
  JVT_TRY(add("Height", NewInteger(height).get()));
  JVT_TRY(add("ExtendedPixelsRight", NewInteger(ExtensionToWholeMbs(width)).get()));
  JVT_TRY(add("ExtendedPixelsBottom", NewInteger(ExtensionToWholeMbs(height)).get()));
  JVT_TRY(add("RxImageBufferGammaLevel", NewDouble(Host::FixedToDouble(lumivex::kGamma22)).get()));
  JVT_TRY(add(
      "RxImageBufferYCbCrMatrix",
      Host::PnStringConstant(matrix == MatrixKind::k601 ? "RxImageBufferYCbCrMatrix_ITU_R_601_4"
                                                        : "RxImageBufferYCbCrMatrix_ITU_R_709_2")));
  // Handed over only when every entry is in place; after a failure the caller's object is as it
  // was.
  attributes = std::move(dictionary);
  return Result::kOk;
}

}  // namespace jvt
