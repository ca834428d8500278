/*
 * Locates the host library's folder and loads the library from it or from a subfolder. An already
 * loaded copy, the registry and the system folder are asked in that order. The first to name an
 * existing directory that is short enough wins, even if loading from it then fails.
 */
#include "host/host_library.h"

#include <filesystem>
#include <system_error>

#include "lumivex/dispatcher.h"
#include "platform/registry.h"

namespace jvt {
namespace {

constexpr std::string_view kRegistryKey = R"(Software\Norwick Computer, Inc.\Lumivex)";
constexpr std::string_view kRegistryValue = "Lumivex.lvs folder";

std::string FolderOfLoadedHost() {
  const std::string path = LoadedModulePath(lumivex::kLibraryName).value_or("");
  // Keeps the slash. Without one rfind gives npos, which plus 1 is 0, so the result is empty.
  return path.substr(0, path.rfind('/') + 1);
}

// The machine's key hides the user's, even if it lacks the value.
std::string FolderFromRegistry() {
  auto values = ReadRegistryKey(RegistryRoot::kLocalMachine, kRegistryKey);
  if (!values) values = ReadRegistryKey(RegistryRoot::kCurrentUser, kRegistryKey);
  if (!values) return "";
  const auto found = values->find(kRegistryValue);
  return found != values->end() ? found->second : "";
}

std::string SystemFolder() { return kSystemDirectory; }

}  // namespace

std::string HostFindLibraryFolder(size_t capacity) {
  for (const auto find : {FolderOfLoadedHost, FolderFromRegistry, SystemFolder}) {
    std::string folder = find();
    if (folder.empty()) continue;
    if (!folder.ends_with('/')) folder += '/';
    std::error_code ignored;
    // The capacity already excludes the name, so a shorter folder keeps the joined path below
    // kMaxHostPath.
    if (folder.size() < capacity && std::filesystem::is_directory(folder, ignored)) return folder;
  }
  return "";
}

Module HostLoadLibrary(std::string_view name) {
  // A longer name would make the subtraction below wrap around.
  if (name.size() >= kMaxHostPath) return {};
  const std::string folder = HostFindLibraryFolder(kMaxHostPath - name.size());
  if (folder.empty()) return {};
  for (const char* sub_folder : {"", "Lumivex/"}) {
    const std::string path = (folder + sub_folder).append(name);
    // The folder was measured without the subfolder, so the full path is checked again.
    if (path.size() >= kMaxHostPath) break;
    if (const Module library = Module::Load(path)) return library;
  }
  return {};
}

}  // namespace jvt
