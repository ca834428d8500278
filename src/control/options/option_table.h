// The numeric keys of the encoder's options: what each reads, sets and means.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "control/options/option_draft.h"

namespace jvt {

// Hands out the arguments in order. Past the end it gives empty ones and remembers the failure.
class ArgumentReader {
 public:
  explicit ArgumentReader(std::span<const std::string> arguments) : arguments_(arguments) {}

  size_t position() const { return position_; }
  bool AtEnd() const { return position_ == arguments_.size(); }
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }

  const char* Peek() const { return AtEnd() ? "" : arguments_[position_].c_str(); }

  const char* Text() {
    const char* text = Peek();
    if (AtEnd()) {
      Fail();
    } else {
      ++position_;
    }
    return text;
  }

  // The decimal number that the argument begins with (0 if none), saturated to the range of T.
  template <typename T>
  T Integer() {
    return static_cast<T>(std::clamp<long long>(std::strtoll(Text(), nullptr, 10),
                                                std::numeric_limits<T>::min(),
                                                std::numeric_limits<T>::max()));
  }

  double Real() { return std::strtod(Text(), nullptr); }

 private:
  std::span<const std::string> arguments_;
  size_t position_ = 0;
  bool failed_ = false;
};

struct Option {
  const char* key;
  const char* synopsis;  // The option's name in words, and its values.
  const char* help;
  void (*apply)(OptionDraft&, ArgumentReader&);  // Called with the reader just past the key.
  double (*value)(const compParams&) = nullptr;  // For an option that sets one number.
};

// In the order of the usage text.
std::span<const Option> AllOptions();

// Null when `key` is none.
const Option* FindOption(std::string_view key);

}  // namespace jvt
