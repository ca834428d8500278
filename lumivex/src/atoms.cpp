#include "atoms.h"

#include <algorithm>
#include <optional>

#include "memory_blocks.h"
#include "service.h"

namespace lumivex {
namespace {

constexpr size_t kHeaderSize = 12;

// A container may have been stored and damaged since, so every size in it is checked.
struct AtomView {
  size_t offset;
  Code type;
  int32_t id;
  std::span<const uint8_t> data;

  size_t End() const { return offset + kHeaderSize + data.size(); }
};

// An Atom is its offset plus one, which keeps 0 free for the root.
Atom AtomAt(size_t offset) { return static_cast<Atom>(offset + 1); }

uint32_t BigEndianWord(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

std::optional<AtomView> ViewAt(AtomContainer container, size_t offset) {
  const std::span<const uint8_t> bytes = BytesOf(container);
  if (offset > bytes.size() || bytes.size() - offset < kHeaderSize) return std::nullopt;
  const uint8_t* header = &bytes[offset];
  const size_t size = BigEndianWord(header);
  if (size < kHeaderSize || size > bytes.size() - offset) return std::nullopt;
  return AtomView{offset, BigEndianWord(header + 4),
                  static_cast<int32_t>(BigEndianWord(header + 8)),
                  bytes.subspan(offset + kHeaderSize, size - kHeaderSize)};
}

// The first child of this type that `matches`, which is given the child and its index.
template <typename Matches>
std::optional<AtomView> FindChild(AtomContainer container, Atom parent, Code type,
                                  Matches matches) {
  if (parent != Atom::kRoot) return std::nullopt;
  int32_t index = 0;
  for (auto view = ViewAt(container, 0); view; view = ViewAt(container, view->End())) {
    if (view->type == type && matches(*view, ++index)) return view;
  }
  return std::nullopt;
}

std::optional<AtomView> ChildAt(AtomContainer container, Atom parent, Code type, int32_t index) {
  return FindChild(container, parent, type, [&](auto&, int32_t at) { return at == index; });
}

Status AtomContainerNew(AtomContainer* container) {
  *container = NewHandle({});
  return Status::kOk;
}

Atom AtomContainerChildByIndex(AtomContainer container, Atom parent, Code type, int32_t index,
                               int32_t* id) {
  const auto child = ChildAt(container, parent, type, index);
  if (!child) return Atom::kNone;
  SetOptional(id, child->id);
  return AtomAt(child->offset);
}

Atom AtomContainerChildById(AtomContainer container, Atom parent, Code type, int32_t id,
                            int32_t* index) {
  const auto child = FindChild(container, parent, type, [&](const AtomView& view, int32_t at) {
    if (view.id == id) SetOptional(index, at);
    return view.id == id;
  });
  return child ? AtomAt(child->offset) : Atom::kNone;
}

Status AtomContainerReadData(AtomContainer container, Atom atom, size_t offset, size_t size,
                             void* to, size_t* copied) {
  const auto view = ViewAt(container, static_cast<size_t>(atom) - 1);
  if (!view || offset > view->data.size()) return Status::kParamErr;
  const size_t count = std::min(size, view->data.size() - offset);
  if (count < size && copied == nullptr) return Status::kBadValueSize;
  std::copy_n(view->data.begin() + offset, count, static_cast<uint8_t*>(to));
  SetOptional(copied, count);
  return Status::kOk;
}

Status AtomContainerInsertChild(AtomContainer container, Atom parent, Code type, int32_t id,
                                int32_t index, size_t size, const void* data, Atom* atom) {
  if (parent != Atom::kRoot) return Status::kParamErr;
  const auto displaced = ChildAt(container, parent, type, index);
  const size_t offset = displaced ? displaced->offset : BytesOf(container).size();
  SetOptional(atom, AtomAt(offset));
  return InsertIntoHandle(container, offset, EncodeAtom(type, id, AsBytes(data, size)));
}

}  // namespace

std::vector<uint8_t> EncodeAtom(Code type, int32_t id, std::span<const uint8_t> data) {
  std::vector<uint8_t> bytes(kHeaderSize + data.size());
  auto to = bytes.begin();
  for (const uint32_t word :
       {static_cast<uint32_t>(bytes.size()), type, static_cast<uint32_t>(id)}) {
    for (int shift = 24; shift >= 0; shift -= 8) *to++ = static_cast<uint8_t>(word >> shift);
  }
  std::copy(data.begin(), data.end(), to);
  return bytes;
}

std::span<const Service> AtomServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::AtomContainerNew, AtomContainerNew>(),
      Serve<Lumivex::AtomContainerDispose, HandleDispose>(),
      Serve<Lumivex::AtomContainerChildByIndex, AtomContainerChildByIndex>(),
      Serve<Lumivex::AtomContainerChildById, AtomContainerChildById>(),
      Serve<Lumivex::AtomContainerReadData, AtomContainerReadData>(),
      Serve<Lumivex::AtomContainerInsertChild, AtomContainerInsertChild>(),
  };
  return kServices;
}

}  // namespace lumivex
