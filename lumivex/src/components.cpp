/*
 * Opens, calls and closes component instances, and supplies a built-in base codec for others to
 * fall back on. Opening picks a component by type and subtype, wraps it in an instance and sends
 * it an open request; each later request reaches the component's entry point together with the
 * storage pointer set on that instance. Closing sends a close request, clears the storage and
 * drops the opener's reference.
 */
#include "components.h"

#include "memory_blocks.h"
#include "service.h"

namespace lumivex {
namespace {

constexpr int32_t kBaseCodecVersion = 0x10000;

// The base codec answers what every component must, and declines the rest. It never calls back, so
// it has no use for its target.
bool BaseCodecKnows(int16_t selector) {
  using namespace request;
  return selector == kOpen.kSelector || selector == kClose.kSelector ||
         selector == kCanDo.kSelector || selector == kVersion.kSelector ||
         selector == kTarget.kSelector;
}

int32_t BaseCodecDispatch(const ComponentParameters* block, void* /*storage*/) {
  switch (block->what) {
    // The selector asked about travels as the first parameter, and the answer is 1 or 0, not a
    // Status.
    case request::kCanDo.kSelector:
      return BaseCodecKnows(block->parameters[0].As<int16_t>()) ? 1 : 0;
    case request::kVersion.kSelector:
      return kBaseCodecVersion;
    default:
      return static_cast<int32_t>(BaseCodecKnows(block->what) ? Status::kOk
                                                              : Status::kUnimplemented);
  }
}

// The entry point is set from the start, so this component needs no loading. With no info record,
// ComponentReadResource answers kNotFound for it.
constinit const Component kBaseCodec = {kDecompressorType, kBaseCodecSubtype, 0, nullptr,
                                        BaseCodecDispatch};

Status ComponentSendRequest(ComponentInstance* instance, const ComponentParameters* block) {
  return Send(instance, *block);
}

Status ComponentPassToDelegate(const ComponentParameters* block, ComponentInstance* delegate) {
  return Send(delegate, *block);
}

void ComponentInstanceSetStorage(ComponentInstance* instance, void* storage) {
  instance->storage = storage;
}

// The order matters: the component still needs its storage to handle the close request, and
// Release may delete the instance, so nothing may touch it afterwards.
void ComponentInstanceClose(ComponentInstance* instance) {
  if (instance == nullptr) return;
  Send(instance, request::kClose(instance));
  instance->storage = nullptr;
  instance->Release();
}

Status ComponentOpenDefaultInstance(Code type, Code subtype, ComponentInstance** opened) {
  const bool is_base = type == kBaseCodec.type && subtype == kBaseCodec.subtype;
  // The base codec is tried first, so a plug-in with the same type and subtype would not be
  // reached.
  const Component* component = is_base ? &kBaseCodec : FindPlugInComponent(type, subtype);
  if (component == nullptr) return Status::kNotFound;
  auto* instance = new ComponentInstance(*component);
  const Status status = Send(instance, request::kOpen(instance));
  if (status == Status::kOk) {
    *opened = instance;
  } else {
    // A component whose open failed still gets a close request, which lets it free whatever it had
    // set up. `opened` is left untouched.
    ComponentInstanceClose(instance);
  }
  return status;
}

Status ComponentReadResource(ComponentInstance* instance, Code type, int16_t id, Handle* copy) {
  if (instance == nullptr) return Status::kBadInstance;
  const Component& component = instance->component;
  // A component has one resource at most, so both its type and its id must match. The caller
  // receives a fresh handle with a copy of the record and has to dispose of it.
  if (component.info == nullptr || type != kCodecInfoResource || id != component.infoId) {
    return Status::kNotFound;
  }
  *copy = NewHandle(AsBytes(component.info, sizeof(CodecInfo)));
  return Status::kOk;
}

}  // namespace

std::span<const Service> ComponentServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::ComponentSendRequest, ComponentSendRequest>(),
      Serve<Lumivex::ComponentPassToDelegate, ComponentPassToDelegate>(),
      Serve<Lumivex::ComponentInstanceSetStorage, ComponentInstanceSetStorage>(),
      Serve<Lumivex::ComponentInstanceClose, ComponentInstanceClose>(),
      Serve<Lumivex::ComponentOpenDefaultInstance, ComponentOpenDefaultInstance>(),
      Serve<Lumivex::ComponentReadResource, ComponentReadResource>(),
  };
  return kServices;
}

}  // namespace lumivex

int32_t _CallComponent(lumivex::ComponentInstance* instance,
                       const lumivex::ComponentParameters* request) {
  if (instance == nullptr) return static_cast<int32_t>(lumivex::Status::kBadInstance);
  // Storage is read anew for each call, so what a component sets during its open request is passed
  // with the next one.
  return instance->component.entry.load()(request, instance->storage);
}

int32_t _CallComponentFunctionWithStorage(void* storage,
                                          const lumivex::ComponentParameters* request,
                                          lumivex::ComponentHandler* handler) {
  return handler(storage, request->parameters.data());
}
