/*
 * Holds numbers, strings, arrays, dictionaries and byte data in one reference-counted PnObject and
 * lists the routines that make, fill and read them. Routines that look inside an object go through
 * As, which gives the same null for a missing object and for one of another kind. Create routines
 * hand the caller the first reference, containers take a further one for what they hold, and
 * lookups lend a pointer without adding any. String constants stand apart: a locked table owns
 * them.
 */
#include "base_types.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "service.h"

namespace lumivex {

// There is one way to hold a value, by reference, so a record only says where it may be used.
struct PnCallbacks {
  std::string_view name;
};

namespace {

using Array = PnObject::Array;
using Data = PnObject::Data;
using Dictionary = PnObject::Dictionary;

// The create routines compare these records by address, so a client has to pass the pointer it got
// from PnNamedConstant; a copy with the same name is refused.
constexpr PnCallbacks kArrayCallbacks = {"kPnTypeArrayCallBacks"};
constexpr PnCallbacks kKeyCallbacks = {"kPnTypeDictionaryKeyCallBacks"};
constexpr PnCallbacks kValueCallbacks = {"kPnTypeDictionaryValueCallBacks"};

std::atomic<int> constant_count;  // Apart from the census: nobody owns a constant.
std::mutex constants_lock;
Dictionary constants;

template <typename Kind>
Kind* As(PnObject* object) {
  return object != nullptr ? std::get_if<Kind>(&object->value) : nullptr;
}

const PnCallbacks* PnNamedConstant(const char* name) {
  for (const PnCallbacks* callbacks : {&kArrayCallbacks, &kKeyCallbacks, &kValueCallbacks}) {
    if (callbacks->name == name) return callbacks;
  }
  return nullptr;
}

// An int32 is widened to double, which holds every 32-bit integer exactly, so one number kind is
// enough. `value` must point to the C++ type that `type` names.
PnObject* PnNumberCreate(void* /*allocator*/, NumberType type, const void* value) {
  switch (type) {
    case NumberType::kInt32:
      return new PnObject(static_cast<double>(*static_cast<const int32_t*>(value)));
    case NumberType::kDouble:
      return new PnObject(*static_cast<const double*>(value));
  }
  return nullptr;
}

// Equal texts give the same object. The table keeps the reference, so the caller must not release
// the result as if it owned it.
PnObject* PnStringConstant(const char* text) {
  const std::lock_guard lock(constants_lock);
  // A new text first gets an empty Ref. If the allocation below throws, that entry stays empty and
  // the next call for the same text fills it.
  Ref<PnObject>& constant = constants[text];
  if (!constant) constant.reset(new PnObject(std::string(text), constant_count));
  return constant.get();
}

const char* PnStringText(PnObject* string) {
  const std::string* text = As<std::string>(string);
  return text != nullptr ? text->c_str() : nullptr;
}

PnObject* PnArrayCreateMutable(void* /*allocator*/, size_t /*capacity*/,
                               const PnCallbacks* callbacks) {
  return callbacks == &kArrayCallbacks ? new PnObject(Array()) : nullptr;
}

Status PnArrayAppend(PnObject* array, PnObject* value) {
  Array* values = As<Array>(array);
  if (values == nullptr || value == nullptr) return Status::kParamErr;
  values->push_back(Share(value));
  return Status::kOk;
}

PnObject* PnDictionaryCreateMutable(void* /*allocator*/, size_t /*capacity*/,
                                    const PnCallbacks* keys, const PnCallbacks* values) {
  if (keys != &kKeyCallbacks || values != &kValueCallbacks) return nullptr;
  return new PnObject(Dictionary());
}

Status PnDictionarySetValue(PnObject* dictionary, PnObject* key, PnObject* value) {
  Dictionary* entries = As<Dictionary>(dictionary);
  const std::string* text = As<std::string>(key);
  if (entries == nullptr || text == nullptr || value == nullptr) return Status::kParamErr;
  // The text is copied and the key object is not kept. Share takes its reference before the old
  // value is dropped, so storing the same object again does not delete it.
  entries->insert_or_assign(*text, Share(value));
  return Status::kOk;
}

PnObject* PnDataCreateMutable(void* /*allocator*/, size_t /*capacity*/) {
  return new PnObject(Data());
}

size_t PnDataLength(PnObject* data) {
  const Data* bytes = As<Data>(data);
  return bytes != nullptr ? bytes->size() : 0;
}

// The pointer is lent, and holds only until a change of length moves the bytes.
const uint8_t* PnDataBytePtr(PnObject* data) {
  const Data* bytes = As<Data>(data);
  return bytes != nullptr ? bytes->data() : nullptr;
}

Status PnDataSetLength(PnObject* data, size_t length) {
  Data* bytes = As<Data>(data);
  if (bytes == nullptr) return Status::kParamErr;
  bytes->resize(length);
  return Status::kOk;
}

Status PnDataReplaceBytes(PnObject* data, ByteRange range, const void* from, size_t count) {
  Data* bytes = As<Data>(data);
  // Comparing with the space left avoids the sum of location and length, which could wrap round.
  if (bytes == nullptr || range.location > bytes->size() ||
      range.length > bytes->size() - range.location) {
    return Status::kParamErr;
  }
  const auto start = bytes->begin() + range.location;
  // The gap is first made to fit `count`. With 10 bytes, a range of 2 at 4 and a count of 5, three
  // zeros go in at 4, the old bytes 6 to 9 move to 9 to 12, and bytes 4 to 8 are then overwritten.
  // `from` must not point into this object, whose bytes move before the copy.
  if (count > range.length) {
    bytes->insert(start, count - range.length, 0);
  } else {
    bytes->erase(start, start + (range.length - count));
  }
  std::copy_n(static_cast<const uint8_t*>(from), count, bytes->begin() + range.location);
  return Status::kOk;
}

}  // namespace

PnObject* PnDictionaryValue(PnObject* dictionary, const char* key) {
  const Dictionary* entries = As<Dictionary>(dictionary);
  if (entries == nullptr) return nullptr;
  // The map's std::less<> compares a string_view directly, so no temporary std::string is built.
  // `key` must not be null.
  const auto found = entries->find(std::string_view(key));
  return found != entries->end() ? found->second.get() : nullptr;
}

PnObject* PnArrayValue(PnObject* array, size_t index) {
  const Array* values = As<Array>(array);
  return values != nullptr && index < values->size() ? (*values)[index].get() : nullptr;
}

double PnNumberValue(PnObject* number) {
  const double* value = As<double>(number);
  return value != nullptr ? *value : 0;
}

std::span<const Service> BaseTypeServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::PnObjectRelease, Release<PnObject>>(),
      Serve<Lumivex::PnNamedConstant, PnNamedConstant>(),
      Maker(Serve<Lumivex::PnNumberCreate, PnNumberCreate>()),
      Serve<Lumivex::PnNumberValue, PnNumberValue>(),
      Maker(Serve<Lumivex::PnStringConstant, PnStringConstant>()),
      Serve<Lumivex::PnStringText, PnStringText>(),
      Maker(Serve<Lumivex::PnArrayCreateMutable, PnArrayCreateMutable>()),
      Serve<Lumivex::PnArrayAppend, PnArrayAppend>(),
      Serve<Lumivex::PnArrayValue, PnArrayValue>(),
      Maker(Serve<Lumivex::PnDictionaryCreateMutable, PnDictionaryCreateMutable>()),
      Serve<Lumivex::PnDictionarySetValue, PnDictionarySetValue>(),
      Serve<Lumivex::PnDictionaryValue, PnDictionaryValue>(),
      Maker(Serve<Lumivex::PnDataCreateMutable, PnDataCreateMutable>()),
      Serve<Lumivex::PnDataLength, PnDataLength>(),
      Serve<Lumivex::PnDataBytePtr, PnDataBytePtr>(),
      Serve<Lumivex::PnDataSetLength, PnDataSetLength>(),
      Serve<Lumivex::PnDataReplaceBytes, PnDataReplaceBytes>(),
  };
  return kServices;
}

}  // namespace lumivex
