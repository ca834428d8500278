// Where a compressor keeps its frames from one pass to the next: in memory.
#include <map>
#include <utility>

#include "base_types.h"
#include "object.h"
#include "service.h"

namespace lumivex {

struct MultiPassStorage : Object {
  std::map<std::pair<int64_t, int32_t>, Ref<PnObject>> items;  // By key and data type.
};

namespace {

MultiPassStorage* HubMultiPassStorageNew() { return new MultiPassStorage; }

// The storage takes its own reference, so the caller keeps and later releases the one it has.
// Storing again under the same key and type replaces the item; the same key with another type is a
// separate item.
Status HubMultiPassStorageStore(MultiPassStorage* storage, int64_t key, int32_t type,
                                PnObject* data) {
  if (storage == nullptr || data == nullptr) return Status::kParamErr;
  storage->items.insert_or_assign({key, type}, Share(data));
  return Status::kOk;
}

// The caller gets a further reference and must release it, even if the storage is gone by then.
// When nothing is found, `data` is not written.
Status HubMultiPassStorageFetch(MultiPassStorage* storage, int64_t key, int32_t type,
                                PnObject** data) {
  if (storage == nullptr) return Status::kParamErr;
  const auto found = storage->items.find({key, type});
  if (found == storage->items.end()) return Status::kNotFound;
  *data = Share(found->second.get()).release();
  return Status::kOk;
}

}  // namespace

std::span<const Service> MultiPassStorageServices() {
  // Releasing the last reference to a storage destroys its map, which drops one reference to each
  // item.
  static constexpr Service kServices[] = {
      Serve<Lumivex::HubMultiPassStorageNew, HubMultiPassStorageNew>(),
      Serve<Lumivex::HubMultiPassStorageRelease, Release<MultiPassStorage>>(),
      Serve<Lumivex::HubMultiPassStorageStore, HubMultiPassStorageStore>(),
      Serve<Lumivex::HubMultiPassStorageFetch, HubMultiPassStorageFetch>(),
  };
  return kServices;
}

}  // namespace lumivex
