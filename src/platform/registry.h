// The settings registry: one text file for the machine and one for the user.
//
//   machine   /etc/xdg/jvt/registry    (or below the first folder of XDG_CONFIG_DIRS)
//   user      ~/.config/jvt/registry   (or below XDG_CONFIG_HOME)
//
// A line "[key]" opens a key, and the lines "name=value" after it are its values. Other lines are
// ignored; blanks count.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace jvt {

enum class RegistryRoot { kLocalMachine, kCurrentUser };

using RegistryValues = std::map<std::string, std::string, std::less<>>;

// Nothing when the key does not exist; a key may exist without values.
std::optional<RegistryValues> ReadRegistryKey(RegistryRoot root, std::string_view key);

}  // namespace jvt
