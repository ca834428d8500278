// Numbers, strings, arrays, dictionaries and data objects.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "lumivex/types.h"
#include "object.h"

namespace lumivex {

struct PnObject : Object {
  using Array = std::vector<Ref<PnObject>>;
  using Dictionary = std::map<std::string, Ref<PnObject>, std::less<>>;
  using Data = std::vector<uint8_t>;

  template <typename Kind>
  explicit PnObject(Kind initial, std::atomic<int>& counter = tally.otherObjects)
      : Object(counter), value(std::move(initial)) {}

  std::variant<double, std::string, Array, Dictionary, Data> value;
};

// Each answers null or 0 for a null object or one of another kind.
PnObject* PnDictionaryValue(PnObject* dictionary, const char* key);
PnObject* PnArrayValue(PnObject* array, size_t index);
double PnNumberValue(PnObject* number);

}  // namespace lumivex
