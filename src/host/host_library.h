// Finding and loading the host's main library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/module.h"

namespace jvt {

// The longest path that is tried, its terminating zero included.
inline constexpr size_t kMaxHostPath = 260;

// The host's folder with its trailing separator, shorter than `capacity`, or an empty string. It
// is the first that there is of: the folder of the host library if the process has it loaded, the
// folder that the registry names, the system directory.
std::string HostFindLibraryFolder(size_t capacity);

// Loads a library from the host's folder, or else from its sub-folder "Lumivex".
Module HostLoadLibrary(std::string_view name);

}  // namespace jvt
