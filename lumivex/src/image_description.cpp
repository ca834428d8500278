/*
 * Makes image descriptions and manages the extensions attached to them. Clients see a plain
 * ImageDescription, while the object behind it also carries a reference count, extensions and
 * properties, and each routine casts back to reach those. Extensions are addressed by type and by
 * a position within that type, and their bytes are copied both on the way in and on the way out.
 */
#include "image_description.h"

#include <iterator>

#include "memory_blocks.h"
#include "service.h"

namespace lumivex {
namespace {

// Valid only for descriptions made by HubImageDescNew, since the cast assumes the larger object
// around the fields. A null pointer stays null.
DescriptionObject* ObjectOf(ImageDescription* description) {
  return static_cast<DescriptionObject*>(description);
}

// Positions count from 1 within a type. With three extensions of a type, index 3 steps two past
// the first, while 0 and 4 give end().
auto FindExtension(DescriptionObject& description, Code type, int32_t index) {
  const auto [first, last] = description.extensions.equal_range(type);
  const bool exists = index >= 1 && index <= std::distance(first, last);
  return exists ? std::next(first, index - 1) : description.extensions.end();
}

ImageDescription* HubImageDescNew(Code codec_type, int16_t width, int16_t height) {
  return new DescriptionObject({.codecType = codec_type, .width = width, .height = height});
}

void HubImageDescRelease(ImageDescription* description) { Release(ObjectOf(description)); }

Status HubImageDescExtensionRead(ImageDescription* description, Handle* copy, Code type,
                                 int32_t index) {
  if (description == nullptr) return Status::kParamErr;
  const auto found = FindExtension(*ObjectOf(description), type, index);
  if (found == ObjectOf(description)->extensions.end()) return Status::kNotFound;
  *copy = NewHandle(found->second);
  return Status::kOk;
}

Status HubImageDescExtensionAdd(ImageDescription* description, Handle handle, Code type) {
  if (description == nullptr || handle == nullptr) return Status::kParamErr;
  const std::span<const uint8_t> bytes = BytesOf(handle);
  // Equal keys in a multimap keep their order of insertion, so the new extension gets the highest
  // index of its type. The caller still owns the handle.
  ObjectOf(description)->extensions.emplace(type, std::vector(bytes.begin(), bytes.end()));
  return Status::kOk;
}

void HubImageDescExtensionRemove(ImageDescription* description, Code type, int32_t index) {
  if (description == nullptr) return;
  auto& extensions = ObjectOf(description)->extensions;
  const auto found = FindExtension(*ObjectOf(description), type, index);
  // Later extensions of the same type move down by one index, so removing them all means removing
  // index 1 repeatedly.
  if (found != extensions.end()) extensions.erase(found);
}

}  // namespace

std::span<const Service> ImageDescriptionServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::HubImageDescNew, HubImageDescNew>(),
      Serve<Lumivex::HubImageDescRelease, HubImageDescRelease>(),
      Serve<Lumivex::HubImageDescExtensionRead, HubImageDescExtensionRead>(),
      Serve<Lumivex::HubImageDescExtensionAdd, HubImageDescExtensionAdd>(),
      Serve<Lumivex::HubImageDescExtensionRemove, HubImageDescExtensionRemove>(),
      Serve<Lumivex::HubImageDescPropertyGet, GetProperty<ImageDescription, DescriptionObject>>(),
      Serve<Lumivex::HubImageDescPropertySet, SetProperty<ImageDescription, DescriptionObject>>(),
  };
  return kServices;
}

}  // namespace lumivex
