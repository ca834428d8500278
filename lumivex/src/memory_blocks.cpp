// Memory blocks and handles.
#include "memory_blocks.h"

#include <cstring>
#include <new>
#include <vector>

#include "object.h"
#include "service.h"

namespace lumivex {
namespace {

// A Handle points at the HandleRecord part of this object. Its `bytes` must equal contents.data()
// at all times, because clients read through it directly.
struct HandleObject : HandleRecord, Object {
  explicit HandleObject(std::vector<uint8_t> initial)
      : HandleRecord{}, Object(tally.handles), contents(std::move(initial)) {
    bytes = contents.data();
  }

  std::vector<uint8_t> contents;
  bool locked = false;
};

HandleObject* ObjectOf(Handle handle) { return static_cast<HandleObject*>(handle); }

// Changes of size go through here: the vector may move its storage, so `bytes` is refreshed after
// the change. A locked handle is refused because a client may be holding a pointer into it.
template <typename Change>
Status ChangeContents(Handle handle, Change change) {
  if (handle == nullptr || ObjectOf(handle)->locked) return Status::kParamErr;
  change(ObjectOf(handle)->contents);
  handle->bytes = ObjectOf(handle)->contents.data();
  return Status::kOk;
}

Handle HandleNew(size_t size, Status* status) {
  // Failure is written first because the allocation may throw straight out of this function,
  // leaving no later chance to report it.
  SetOptional(status, Status::kOutOfMemory);
  Handle handle = new HandleObject(std::vector<uint8_t>(size));
  SetOptional(status, Status::kOk);
  return handle;
}

Status HandleSetSize(Handle handle, size_t size) {
  return ChangeContents(handle, [&](auto& contents) { contents.resize(size); });
}

size_t HandleGetSize(Handle handle, Status* status) {
  SetOptional(status, handle != nullptr ? Status::kOk : Status::kParamErr);
  return BytesOf(handle).size();
}

// Nothing clears the flag again, so the size stays fixed until the handle is disposed of, which a
// lock does not prevent.
void HandleLock(Handle handle) {
  if (handle != nullptr) ObjectOf(handle)->locked = true;
}

Status HandleFromBytes(const void* bytes, Handle* handle, size_t size) {
  *handle = NewHandle(AsBytes(bytes, size));
  return Status::kOk;
}

Status HandleAppend(Handle from, Handle to) {
  // Appending a handle to itself is refused, as a vector cannot insert a range of its own
  // elements.
  if (from == nullptr || from == to) return Status::kParamErr;
  return InsertIntoHandle(to, BytesOf(to).size(), BytesOf(from));
}

uint32_t MemoryBlockSizeWord(const void* data) {
  uint32_t word = 0;
  // memcpy reads the word whatever the alignment of `data`, in the machine's byte order. At least
  // four bytes must be readable there.
  if (data != nullptr) std::memcpy(&word, data, sizeof word);
  return word;
}

void MemoryCopyBytes(const void* from, void* to, size_t count) {
  // memmove allows the two areas to overlap. A count of 0 is skipped, so the pointers may then be
  // null.
  if (count > 0) std::memmove(to, from, count);
}

void* MemoryBlockNew(size_t size) {
  void* block = ::operator new(size);
  // Counted only after the allocation, so one that throws leaves the tally right.
  ++tally.blocks;
  return block;
}

void* MemoryBlockNewZeroed(size_t count, size_t size) {
  size_t total = 0;
  // A product that wraps would give a block far too small: with a 64-bit size_t, 2^33 items of
  // 2^31 bytes come out as 0.
  if (__builtin_mul_overflow(count, size, &total)) return nullptr;
  return std::memset(MemoryBlockNew(total), 0, total);
}

void MemoryBlockDispose(void* block) {
  if (block == nullptr) return;
  ::operator delete(block);
  --tally.blocks;
}

}  // namespace

Handle NewHandle(std::span<const uint8_t> bytes) {
  return new HandleObject({bytes.begin(), bytes.end()});
}

void HandleDispose(Handle handle) { Release(ObjectOf(handle)); }

std::span<const uint8_t> BytesOf(Handle handle) {
  if (handle == nullptr) return {};
  return ObjectOf(handle)->contents;
}

// `offset` may be at most the current size, and `bytes` must not lie in the same handle.
Status InsertIntoHandle(Handle handle, size_t offset, std::span<const uint8_t> bytes) {
  return ChangeContents(handle, [&](auto& contents) {
    contents.insert(contents.begin() + offset, bytes.begin(), bytes.end());
  });
}

std::span<const Service> MemoryServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::MemoryCopyBytes, MemoryCopyBytes>(),
      Maker(Serve<Lumivex::MemoryBlockNew, MemoryBlockNew>()),
      Maker(Serve<Lumivex::MemoryBlockNewZeroed, MemoryBlockNewZeroed>()),
      Serve<Lumivex::MemoryBlockDispose, MemoryBlockDispose>(),
      Serve<Lumivex::MemoryBlockSizeWord, MemoryBlockSizeWord>(),
      Maker(Serve<Lumivex::HandleNew, HandleNew>()),
      Serve<Lumivex::HandleDispose, HandleDispose>(),
      Serve<Lumivex::HandleSetSize, HandleSetSize>(),
      Serve<Lumivex::HandleGetSize, HandleGetSize>(),
      Serve<Lumivex::HandleLock, HandleLock>(),
      Serve<Lumivex::HandleFromBytes, HandleFromBytes>(),
      Serve<Lumivex::HandleAppend, HandleAppend>(),
  };
  return kServices;
}

}  // namespace lumivex
