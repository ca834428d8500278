#include "component/description_extension.h"

#include <algorithm>

#include "host/host.h"

namespace jvt {

Result ReplaceDescriptionExtension(std::span<const uint8_t> bytes, Code type,
                                   lumivex::ImageDescription* description) {
  HostHandle existing;
  const Result read = Host::HubImageDescExtensionRead(description, Out(existing), type, 1);
  // An extension that could not be copied is still there, and would hide the new one.
  if (read == Result::kOutOfMemory) return read;
  if (!Failed(read)) {
    if (std::ranges::equal(LockBytes(existing), bytes)) return Result::kOk;
    Host::HubImageDescExtensionRemove(description, type, 1);
  }
  HostHandle handle;
  JVT_TRY(Host::HandleFromBytes(bytes.data(), Out(handle), bytes.size()));
  return Host::HubImageDescExtensionAdd(description, handle.get(), type);
}

}  // namespace jvt
