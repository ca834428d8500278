// Shared libraries at run time.
#pragma once

#include <optional>
#include <string>

namespace jvt {

// One reference to a loaded library. It is a plain value, not an owner, because the one library
// that the plug-in loads is needed until the process ends.
class Module {
 public:
  // Empty when the load fails. A library loaded here stays mapped for the life of the process,
  // whoever releases their references, so what Find returns is valid for good.
  static Module Load(const std::string& path);

  explicit operator bool() const { return handle_ != nullptr; }

  // The exported function, or null.
  template <typename Function>
  Function* Find(const char* name) const {
    return reinterpret_cast<Function*>(FindSymbol(name));
  }

  // Gives the reference back and leaves this empty.
  void Release();

 private:
  void* FindSymbol(const char* name) const;

  void* handle_ = nullptr;
};

// The path of the library of this file name, if the process has it loaded.
std::optional<std::string> LoadedModulePath(const char* file_name);

// Where libraries are installed for the whole machine.
inline constexpr char kSystemDirectory[] = "/usr/lib";

}  // namespace jvt
