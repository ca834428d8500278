// Named preferences. They last as long as the process.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "atoms.h"
#include "memory_blocks.h"
#include "service.h"

namespace lumivex {
namespace {

constexpr Code kValueAtom = FourCC("acky");
constexpr size_t kMaxValueLength = 254;

std::mutex preferences_lock;
std::map<std::string, std::string, std::less<>> preferences;

Status PreferencesSetNamed(const char* name, const char* value) {
  const std::lock_guard lock(preferences_lock);
  if (value == nullptr) {
    preferences.erase(name);
    return Status::kOk;
  }
  if (std::string_view(value).size() > kMaxValueLength) return Status::kParamErr;
  preferences.insert_or_assign(name, value);
  return Status::kOk;
}

Status PreferencesReadNamed(const char* name, int32_t id, AtomContainer* container) {
  const std::lock_guard lock(preferences_lock);
  const auto found = preferences.find(std::string_view(name));
  if (found == preferences.end()) return Status::kNotFound;
  std::string data = {'\0', static_cast<char>(found->second.size())};
  data += found->second;
  *container = NewHandle(EncodeAtom(kValueAtom, id, AsBytes(data.data(), data.size())));
  return Status::kOk;
}

}  // namespace

std::span<const Service> PreferenceServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::PreferencesSetNamed, PreferencesSetNamed>(),
      Serve<Lumivex::PreferencesReadNamed, PreferencesReadNamed>(),
  };
  return kServices;
}

}  // namespace lumivex
