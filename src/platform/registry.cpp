#include "platform/registry.h"

#include <cstdlib>
#include <fstream>

namespace jvt {
namespace {

// The registry says which code is loaded, so a privileged process ignores its environment, and a
// relative folder, which would depend on the working directory, counts as none.
std::string FolderFromEnvironment(const char* variable) {
  const char* value = secure_getenv(variable);
  return value != nullptr && value[0] == '/' ? value : "";
}

// Empty when there is none.
std::string SettingsFolder(RegistryRoot root) {
  if (root == RegistryRoot::kLocalMachine) {
    const std::string folders = FolderFromEnvironment("XDG_CONFIG_DIRS");
    return folders.empty() ? "/etc/xdg" : folders.substr(0, folders.find(':'));
  }
  if (std::string folder = FolderFromEnvironment("XDG_CONFIG_HOME"); !folder.empty()) return folder;
  const std::string home = FolderFromEnvironment("HOME");
  return home.empty() ? "" : home + "/.config";
}

}  // namespace

std::optional<RegistryValues> ReadRegistryKey(RegistryRoot root, std::string_view key) {
  const std::string folder = SettingsFolder(root);
  if (folder.empty()) return std::nullopt;
  std::ifstream file(folder + "/jvt/registry");

  std::optional<RegistryValues> values;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with('[') && line.ends_with(']')) {
      if (values) break;
      if (std::string_view(line).substr(1, line.size() - 2) == key) values.emplace();
    } else if (const size_t equals = line.find('='); values && equals != std::string::npos) {
      values->insert_or_assign(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return values;
}

}  // namespace jvt
