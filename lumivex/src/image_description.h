// Image descriptions with their extensions and properties.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lumivex/types.h"
#include "object.h"
#include "properties.h"

namespace lumivex {

struct DescriptionObject : ImageDescription, Object {
  explicit DescriptionObject(const ImageDescription& fields) : ImageDescription(fields) {}

  std::multimap<Code, std::vector<uint8_t>> extensions;  // Of one type: in order of arrival.
  Properties properties;
};

}  // namespace lumivex
