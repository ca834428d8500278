// What the instance records of both components begin with, and the handlers that need no more.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "host/host.h"
#include "lumivex/image_codec.h"
#include "platform/result.h"

namespace jvt {

// The host's storage pointer is the address of this base of the record.
struct ComponentRecord {
  lumivex::ComponentInstance* self = nullptr;
  HostInstance delegate;                         // The host's base image codec.
  lumivex::ComponentInstance* target = nullptr;  // Where the component's own calls are addressed.
};

// Makes a `Record` in the host's memory and makes it the storage of `self`. Null when memory is
// short. From then on the record is the close handler's to dispose of, even if the open fails.
template <typename Record>
Record* NewComponentRecord(lumivex::ComponentInstance* self) {
  static_assert(std::is_nothrow_default_constructible_v<Record>);
  void* block = Host::MemoryBlockNewZeroed(1, sizeof(Record));
  if (block == nullptr) return nullptr;
  auto* record = new (block) Record;
  record->self = record->target = self;
  Host::ComponentInstanceSetStorage(self, static_cast<ComponentRecord*>(record));
  return record;
}

// Destroys the members, the last first, and frees the record. Null is ignored.
template <typename Record>
void DisposeComponentRecord(Record* record) {
  if (record == nullptr) return;
  std::destroy_at(record);
  Host::MemoryBlockDispose(record);
}

// Opens the base image codec and tells it that this instance is its target.
Result OpenDelegate(ComponentRecord& record);

// Copies the start of the component's 'cdci' resource.
Result ReadCodecInfo(const ComponentRecord& record, int16_t resource_id, lumivex::CodecInfo& info);

int32_t JVTComponentVersion(ComponentRecord* storage);
Result JVTComponentTarget(ComponentRecord& record, lumivex::ComponentInstance* target);

}  // namespace jvt
