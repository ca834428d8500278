#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace jvt {

Module Module::Load(const std::string& path) {
  Module loaded;
  loaded.handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  return loaded;
}

void* Module::FindSymbol(const char* name) const { return dlsym(handle_, name); }

void Module::Release() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

std::optional<std::string> LoadedModulePath(const char* file_name) {
  struct Search {
    std::string_view fileName;
    const char* path;
  } search = {file_name, nullptr};

  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t /*size*/, void* data) {
        auto& wanted = *static_cast<Search*>(data);
        const std::string_view path = info->dlpi_name;
        if (path.substr(path.rfind('/') + 1) != wanted.fileName) return 0;
        wanted.path = info->dlpi_name;
        return 1;
      },
      &search);
  if (search.path == nullptr) return std::nullopt;
  return search.path;
}

}  // namespace jvt
