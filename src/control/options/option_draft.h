// The encoder parameters while an option list is read, and which of them the list gave.
#pragma once

#include <algorithm>
#include <type_traits>
#include <vector>

#include "encoder/comp_params.h"

namespace jvt {

// Settings are told apart by their address: they are fields of `params` or of the draft itself.
class OptionDraft {
 public:
  explicit OptionDraft(compParams& target) : params(target) {}
  OptionDraft(const OptionDraft&) = delete;
  OptionDraft& operator=(const OptionDraft&) = delete;

  // Writes a setting that the list asks for.
  template <typename T>
  void Give(T& setting, std::type_identity_t<T> value) {
    setting = value;
    given_.push_back(&setting);
  }

  template <typename T>
  bool Given(const T& setting) const {
    return std::find(given_.begin(), given_.end(), &setting) != given_.end();
  }

  // Writes a preset's choice, unless the list gave the setting.
  template <typename T>
  void Offer(T& setting, std::type_identity_t<T> value) const {
    if (!Given(setting)) setting = value;
  }

  compParams& params;

  // What becomes parameters only after the whole list is read.
  bool fastRdCombination = false;
  bool realTimeCombination = false;
  bool offlineCombination = false;
  int lookBehindFrames = 0;
  float lookAheadSecs = 0;
  float lookBehindSecs = 0;

 private:
  std::vector<const void*> given_;
};

}  // namespace jvt
