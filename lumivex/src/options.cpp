/*
 * Keeps the options of sessions and of single frames. Session options hold their properties in the
 * host, whereas a frame's properties live in a block made by its codec, so getting, setting,
 * copying and disposing of them are requests sent to that codec. Frame options therefore hold a
 * reference to the codec instance for as long as they live. Only the force-key flag is kept by the
 * host.
 */
#include "options.h"

#include "lumivex/session_options.h"
#include "service.h"

namespace lumivex {
namespace {

SessionOptions* HubSessionOptionsNew() { return new SessionOptions; }

bool HubSessionOptionsAllowTemporal(SessionOptions* options) {
  uint32_t value = 0;  // Room for a flag of any width.
  const Status status =
      GetProperty(options, kSessionOptionsClass, option::kAllowTemporalCompression.id, sizeof value,
                  &value, nullptr);
  // Temporal compression is allowed unless the property can be read and is zero, so an option that
  // was not set counts as yes. The variable starts at 0 so that a flag narrower than four bytes
  // leaves no stray bits.
  return status != Status::kOk || value != 0;
}

Status HubFrameOptionsNew(ComponentInstance* codec, FrameOptions** options) {
  Ref<FrameOptions> made(new FrameOptions);
  // The codec is set before the request because the destructor needs it: if the request fails
  // after making its block, `made` goes out of scope and sends the block back for disposal.
  made->codec = Share(codec);
  const Status status = Send(codec, request::kCreateFrameOptions(&made->extended));
  if (status == Status::kOk) *options = made.release();
  return status;
}

Status HubFrameOptionsGetProperty(FrameOptions* options, Code property_class, Code id,
                                  uint32_t size, void* value, uint32_t* used) {
  if (options == nullptr) return Status::kParamErr;
  return Send(options->codec.get(),
              request::kGetFrameOption(options->extended, property_class, id, size, value, used));
}

// The codec judges the class, id and size, and its status goes back unchanged. Decompression frame
// options are served by this same function.
Status HubFrameOptionsSetProperty(FrameOptions* options, Code property_class, Code id,
                                  uint32_t size, const void* value) {
  if (options == nullptr) return Status::kParamErr;
  return Send(options->codec.get(),
              request::kSetFrameOption(options->extended, property_class, id, size, value));
}

bool HubFrameOptionsForceKey(FrameOptions* options) {
  return options != nullptr && options->forceKey;
}

void HubFrameOptionsSetForceKey(FrameOptions* options, bool force) { options->forceKey = force; }

}  // namespace

FrameOptions::~FrameOptions() {
  // Members are destroyed after this body, so the codec reference is still held while the request
  // runs. `extended` is null when the codec made no block.
  if (extended != nullptr) Send(codec.get(), request::kDisposeFrameOptions(extended));
}

// The same codec makes a new block for the copy and then fills it from the old one. If that last
// step fails, `copy` already holds the new options, so callers must go by the status.
Status CopyFrameOptions(const FrameOptions& from, Ref<FrameOptions>& copy) {
  const Status status = HubFrameOptionsNew(from.codec.get(), Out(copy));
  if (status != Status::kOk) return status;
  copy->forceKey = from.forceKey;
  return Send(from.codec.get(), request::kCopyFrameOptions(from.extended, copy->extended));
}

std::span<const Service> OptionsServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::HubSessionOptionsNew, HubSessionOptionsNew>(),
      Serve<Lumivex::HubSessionOptionsRetain, Retain<SessionOptions>>(),
      Serve<Lumivex::HubSessionOptionsRelease, Release<SessionOptions>>(),
      Serve<Lumivex::HubSessionOptionsGetProperty, GetProperty<SessionOptions>>(),
      Serve<Lumivex::HubSessionOptionsSetProperty, SetProperty<SessionOptions>>(),
      Serve<Lumivex::HubSessionOptionsAllowTemporal, HubSessionOptionsAllowTemporal>(),
      Serve<Lumivex::HubFrameOptionsNew, HubFrameOptionsNew>(),
      Serve<Lumivex::HubFrameOptionsRelease, Release<FrameOptions>>(),
      Serve<Lumivex::HubFrameOptionsGetProperty, HubFrameOptionsGetProperty>(),
      Serve<Lumivex::HubFrameOptionsSetProperty, HubFrameOptionsSetProperty>(),
      Serve<Lumivex::HubDecompressionFrameOptionsGetProperty, HubFrameOptionsGetProperty>(),
      Serve<Lumivex::HubDecompressionFrameOptionsSetProperty, HubFrameOptionsSetProperty>(),
      Serve<Lumivex::HubFrameOptionsForceKey, HubFrameOptionsForceKey>(),
      Serve<Lumivex::HubFrameOptionsSetForceKey, HubFrameOptionsSetForceKey>(),
  };
  return kServices;
}

}  // namespace lumivex
