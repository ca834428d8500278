/*
 * Writes and reads the two stored items of a coded picture, each framed by its length. Storing and
 * fetching share the index and the item numbers, so the caller must count pictures the same way in
 * both passes.
 */
#include "component/compressor/pass_storage.h"

#include <cstring>
#include <span>

namespace jvt {
namespace {

using lumivex::MultiPassStorage;

using ItemLength = uint32_t;

Result StoreItem(MultiPassStorage* storage, uint32_t index, FrameItem item, const void* bytes,
                 ItemLength length) {
  const HostObject data(Host::PnDataCreateMutable(nullptr, 0));
  if (!data) return Result::kOutOfMemory;
  JVT_TRY(Host::PnDataSetLength(data.get(), sizeof length + length));
  JVT_TRY(Host::PnDataReplaceBytes(data.get(), {0, sizeof length}, &length, sizeof length));
  JVT_TRY(Host::PnDataReplaceBytes(data.get(), {sizeof length, length}, bytes, length));
  return Host::HubMultiPassStorageStore(storage, index, static_cast<int32_t>(item), data.get());
}

Result FetchItem(MultiPassStorage* storage, uint32_t index, FrameItem item, void* destination,
                 size_t room, ItemLength& length) {
  HostObject data;
  JVT_TRY(Host::HubMultiPassStorageFetch(storage, index, static_cast<int32_t>(item), Out(data)));
  const size_t size = Host::PnDataLength(data.get());
  if (size < sizeof length) return Result::kBadData;
  const uint8_t* bytes = Host::PnDataBytePtr(data.get());
  std::memcpy(&length, bytes, sizeof length);
  // The size check above keeps the subtraction from wrapping. An object of 10 bytes has 6 left
  // after the length, so a stated length of 7 is refused.
  if (length > size - sizeof length || length > room) return Result::kBadData;
  Host::MemoryCopyBytes(bytes + sizeof length, destination, length);
  return Result::kOk;
}

}  // namespace

Result StoreFrameItems(MultiPassStorage* storage, uint32_t index, const EncodeOutput& picture) {
  JVT_TRY(StoreItem(storage, index, FrameItem::kBytes, picture.buffer.data(), picture.size));
  return StoreItem(storage, index, FrameItem::kMetaData, &*picture.metaData, sizeof(FrameMetaData));
}

Result FetchFrameItems(MultiPassStorage* storage, uint32_t index, EncodeOutput& picture) {
  // Emptied first and filled in only after both items have passed, so a failure midway leaves size
  // 0 and no metadata, though the buffer may already be overwritten. CodingStep relies on this
  // when it ignores the result.
  picture.size = 0;
  picture.metaData.reset();
  FrameMetaData meta;
  ItemLength size = 0, meta_size = 0;
  JVT_TRY(FetchItem(storage, index, FrameItem::kBytes, picture.buffer.data(), picture.buffer.size(),
                    size));
  JVT_TRY(FetchItem(storage, index, FrameItem::kMetaData, &meta, sizeof meta, meta_size));
  // FetchItem refuses only what is too long; a shorter item would leave part of `meta` unset.
  if (meta_size != sizeof meta) return Result::kBadData;
  picture.size = size;
  picture.metaData = meta;
  return Result::kOk;
}

}  // namespace jvt
