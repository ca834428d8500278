// The properties of an object of the host: plain bytes, by class and id.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "lumivex/types.h"
#include "service.h"

namespace lumivex {

class Properties {
 public:
  Status Get(Code property_class, Code id, uint32_t size, void* value, uint32_t* used) const {
    const auto found = values_.find({property_class, id});
    if (found == values_.end()) return Status::kPropertyNotSupported;
    const std::vector<uint8_t>& bytes = found->second;
    if (value == nullptr) return Status::kParamErr;
    if (bytes.size() > size) return Status::kBadValueSize;
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(value));
    SetOptional(used, bytes.size());
    return Status::kOk;
  }

  Status Set(Code property_class, Code id, uint32_t size, const void* value) {
    if (value == nullptr) return Status::kParamErr;
    const auto* bytes = static_cast<const uint8_t*>(value);
    values_.insert_or_assign({property_class, id}, std::vector(bytes, bytes + size));
    return Status::kOk;
  }

 private:
  std::map<std::pair<Code, Code>, std::vector<uint8_t>> values_;
};

// The get and set routines of `Owner`, whose `Record` has the member `properties`.
template <typename Owner, typename Record = Owner>
Status GetProperty(Owner* owner, Code property_class, Code id, uint32_t size, void* value,
                   uint32_t* used) {
  if (owner == nullptr) return Status::kParamErr;
  return static_cast<Record*>(owner)->properties.Get(property_class, id, size, value, used);
}

template <typename Owner, typename Record = Owner>
Status SetProperty(Owner* owner, Code property_class, Code id, uint32_t size, const void* value) {
  if (owner == nullptr) return Status::kParamErr;
  return static_cast<Record*>(owner)->properties.Set(property_class, id, size, value);
}

}  // namespace lumivex
