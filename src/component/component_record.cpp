#include "component/component_record.h"

#include <cstring>

namespace jvt {

Result OpenDelegate(ComponentRecord& record) {
  JVT_TRY(Host::ComponentOpenDefaultInstance(lumivex::kDecompressorType, lumivex::kBaseCodecSubtype,
                                             Out(record.delegate)));
  // A delegate that takes no target still serves requests.
  (void)ComponentSendSetTarget(record.delegate.get(), record.self);
  return Result::kOk;
}

Result ReadCodecInfo(const ComponentRecord& record, int16_t resource_id, lumivex::CodecInfo& info) {
  HostHandle resource;
  JVT_TRY(Host::ComponentReadResource(record.self, lumivex::kCodecInfoResource, resource_id,
                                      Out(resource)));
  const std::span<const uint8_t> bytes = LockBytes(resource);
  if (bytes.size() < sizeof info) return Result::kBadValueSize;
  std::memcpy(&info, bytes.data(), sizeof info);
  return Result::kOk;
}

int32_t JVTComponentVersion(ComponentRecord* /*storage*/) { return 0x30001; }

Result JVTComponentTarget(ComponentRecord& record, lumivex::ComponentInstance* target) {
  record.target = target;
  return Result::kOk;
}

}  // namespace jvt
