// Components and their instances.
#pragma once

#include <atomic>
#include <cstdint>

#include "lumivex/component.h"
#include "lumivex/image_codec.h"
#include "object.h"

namespace lumivex {

struct Component {
  Code type;
  Code subtype;
  int16_t infoId;  // Of its one resource, `info`.
  const CodecInfo* info;
  std::atomic<ComponentEntry*> entry;  // Null until its plug-in is loaded.
};

// Frame options and sessions hold references, so an instance may outlast its close. Its storage is
// null from then on.
struct ComponentInstance : Object {
  explicit ComponentInstance(const Component& of) : Object(tally.instances), component(of) {}

  const Component& component;
  void* storage = nullptr;
};

// The component of a loaded plug-in, or null.
const Component* FindPlugInComponent(Code type, Code subtype);

}  // namespace lumivex
