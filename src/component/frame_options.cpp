/*
 * Creates, copies, reads and writes the options object that travels with a frame. Each read or
 * write first looks the property up by class and id, which yields its type and full size, and then
 * checks the caller's size against that before any bytes move. The component's FrameOptionsKind
 * supplies the id, width and limit of the number, while the two slice lists work alike for both
 * components.
 */
#include "component/frame_options.h"

#include <bit>
#include <cstring>
#include <optional>

#include "platform/diagnostics.h"

namespace jvt {
namespace {

constexpr uint32_t kPropertyFlags = 10;  // Can be set and read at any time.

// A number of two bytes is the start of its field.
static_assert(std::endian::native == std::endian::little);

// For a list the size is that of the whole array, not of the numbers in use. Getting treats it as
// the least room needed, setting as the most that may be given.
std::optional<PropertyInfo> InfoOf(const FrameOptionsKind& kind, Code property_class, Code id) {
  if (property_class != kH264PropertyClass) return std::nullopt;
  if (id == kind.numberId) return PropertyInfo{kind.numberType, kind.numberSize, kPropertyFlags};
  if (id != kRefreshedSlicesId && id != kSkippedSlicesId) return std::nullopt;
  return PropertyInfo{FourCC("ui16"), sizeof(SliceNumbers::numbers), kPropertyFlags};
}

// Any id but the refreshed one yields the skipped list, so callers check the id first. Being
// generic, it serves both const and mutable options.
auto& ListOf(auto& options, Code id) {
  return id == kRefreshedSlicesId ? options.refreshed : options.skipped;
}

Result RefuseProperty(const FrameOptionsKind& kind, const char* verb) {
  return Refuse(Result::kPropertyNotSupported,
                "{%sExtendedFrameOptions%sProperty} GetPropertyInfo failed(%d)\n", kind.prefix,
                verb, static_cast<int>(Result::kPropertyNotSupported));
}

// The caller has already refused sizes above the number's, so only an exact size passes. Starting
// from 0 clears the upper half when two bytes are copied: the bytes 05 01 give 261. A number over
// the limit leaves the old one in place.
Result SetNumber(const FrameOptionsKind& kind, ExtendedFrameOptions& options, uint32_t size,
                 const void* value) {
  if (size < kind.numberSize) return Result::kBadValueSize;
  uint32_t number = 0;
  std::memcpy(&number, value, kind.numberSize);
  if (number > kind.maxNumber) return Result::kParamErr;
  options.number = number;
  return Result::kOk;
}

}  // namespace

// The braces zero the object, so both lists start empty and the number is 0. The caller owns it
// until JVTDisposeFrameOptions.
Result CreateFrameOptions(ComponentRecord* /*storage*/, void*& object) {
  object = new ExtendedFrameOptions{};
  return Result::kOk;
}

Result JVTDisposeFrameOptions(ComponentRecord* /*storage*/, void* object) {
  delete static_cast<ExtendedFrameOptions*>(object);
  return Result::kOk;
}

// A plain byte copy is enough because the structure holds its lists inline and has no pointers.
// Whatever `to` held is replaced.
Result JVTCopyFrameOptions(ComponentRecord* /*storage*/, const void* from, void* to) {
  if (from == nullptr || to == nullptr) return Result::kParamErr;
  Host::MemoryCopyBytes(from, to, sizeof(ExtendedFrameOptions));
  return Result::kOk;
}

Result GetFrameOptionInfo(const FrameOptionsKind& kind, Code property_class, Code id, Code* type,
                          uint32_t* size, uint32_t* flags) {
  const auto info = InfoOf(kind, property_class, id);
  return info ? ReportPropertyInfo(*info, type, size, flags) : Result::kPropertyNotSupported;
}

Result GetFrameOption(const FrameOptionsKind& kind, const void* object, Code property_class,
                      Code id, uint32_t size, void* value, uint32_t* size_used) {
  if (value == nullptr) {
    return Refuse(Result::kParamErr,
                  "{%sExtendedFrameOptionsGetProperty} outPropValueAddress is NULL\n", kind.prefix);
  }
  const auto info = InfoOf(kind, property_class, id);
  if (!info) return RefuseProperty(kind, "Get");
  // A list of 3 numbers still needs room for the full array, although only 6 bytes are then
  // written and reported.
  if (info->size > size) {
    return Refuse(
        Result::kBadValueSize,
        "{%sExtendedFrameOptionsGetProperty} BadValueSizeErr: size(%d) > inPropValueSize(%d)\n",
        kind.prefix, static_cast<int>(info->size), static_cast<int>(size));
  }

  // With a null object the call succeeds and leaves `value` untouched.
  uint32_t used = 0;
  if (const auto* options = static_cast<const ExtendedFrameOptions*>(object)) {
    const bool is_number = id == kind.numberId;
    // Also evaluated for the number's id, where the list it picks is not used.
    const SliceNumbers& list = ListOf(*options, id);
    used = is_number ? kind.numberSize : list.count * sizeof(uint16_t);
    std::memcpy(value, is_number ? static_cast<const void*>(&options->number) : &list.numbers,
                used);
  }
  if (size_used != nullptr) *size_used = used;
  return Result::kOk;
}

Result SetFrameOption(const FrameOptionsKind& kind, void* object, Code property_class, Code id,
                      uint32_t size, const void* value) {
  if (value == nullptr) {
    return Refuse(Result::kParamErr,
                  "{%sExtendedFrameOptionsSetProperty} inPropValueAddress is NULL\n", kind.prefix);
  }
  const auto info = InfoOf(kind, property_class, id);
  if (!info) return RefuseProperty(kind, "Set");
  // The upper bound keeps the copy below within the list's array.
  if (info->size < size) {
    return Refuse(
        Result::kBadValueSize,
        "{%sExtendedFrameOptionsSetProperty} BadValueSizeErr: size(%d) < inPropValueSize(%d)\n",
        kind.prefix, static_cast<int>(info->size), static_cast<int>(size));
  }

  auto* options = static_cast<ExtendedFrameOptions*>(object);
  if (options == nullptr) return Result::kParamErr;
  if (id == kind.numberId) return SetNumber(kind, *options, size, value);
  SliceNumbers& list = ListOf(*options, id);
  // An odd byte is dropped: 5 bytes make 2 numbers. A size of 0 empties the list. Entries beyond
  // the new count keep their old contents, so readers must go by the count.
  list.count = size / sizeof(uint16_t);
  std::memcpy(list.numbers.data(), value, list.count * sizeof(uint16_t));
  return Result::kOk;
}

}  // namespace jvt
