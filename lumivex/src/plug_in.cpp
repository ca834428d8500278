// Loading the codec plug-in, and the resources that describe its components.
#include <dlfcn.h>

#include <string>

#include "components.h"
#include "service.h"

namespace lumivex {
namespace {

constexpr int32_t kHostVersion = 0x10000;

// H.264 level 5.1 allows 543 macroblocks along one side.
constexpr uint16_t kMaxSide = 543 * 16;

constexpr CodecInfo InfoFor(Code component_type) {
  return {"H.264",          "jvt", 0x30001, component_type, kCodecTypeAvc1,
          kPixelFormat2vuy, 24,    16,      kMaxSide,       kMaxSide};
}
constexpr CodecInfo kCompressorInfo = InfoFor(kCompressorType);
constexpr CodecInfo kDecompressorInfo = InfoFor(kDecompressorType);

struct Listing {
  const char* exportName;
  Component component;
};

constinit Listing listings[] = {
    {"JVTCompComponentDispatch", {kCompressorType, kCodecTypeAvc1, -18061, &kCompressorInfo, {}}},
    {"JVTDecoComponentDispatch",
     {kDecompressorType, kCodecTypeAvc1, -18060, &kDecompressorInfo, {}}},
    {"JVTDecoComponentDispatch",
     {kDecompressorType, kCodecTypeH264, -18060, &kDecompressorInfo, {}}},
};

thread_local bool plug_in_answered = false;

int32_t HostStartupQuery(int32_t question) { return question == 1 ? kHostVersion : 0; }

void ComponentStartupNotice(int32_t answer) { plug_in_answered = answer == kHostVersion; }

// With its trailing separator.
std::string OwnFolder() {
  Dl_info info{};
  dladdr(listings, &info);
  const std::string path = info.dli_fname;
  return path.substr(0, path.rfind('/') + 1);
}

Status ComponentLoadPlugIn(const char* file_name) {
  void* library = dlopen((OwnFolder() + file_name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Status::kNotFound;

  // The start-up exchange shows that the plug-in has bound to this very host.
  auto* start = reinterpret_cast<int16_t (*)()>(dlsym(library, "NINI_Proc"));
  if (start == nullptr) return Status::kMissingExport;
  plug_in_answered = false;
  if (start() != 0 || !plug_in_answered) return Status::kUnbound;

  for (Listing& listing : listings) {
    auto* entry = reinterpret_cast<ComponentEntry*>(dlsym(library, listing.exportName));
    if (entry == nullptr) return Status::kMissingExport;
    listing.component.entry = entry;
  }
  return Status::kOk;
}

}  // namespace

const Component* FindPlugInComponent(Code type, Code subtype) {
  for (const Listing& listing : listings) {
    const Component& component = listing.component;
    if (component.type == type && component.subtype == subtype && component.entry != nullptr) {
      return &component;
    }
  }
  return nullptr;
}

std::span<const Service> PlugInServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::HostStartupQuery, HostStartupQuery>(),
      Serve<Lumivex::ComponentStartupNotice, ComponentStartupNotice>(),
      Serve<Lumivex::ComponentLoadPlugIn, ComponentLoadPlugIn>(),
  };
  return kServices;
}

}  // namespace lumivex
