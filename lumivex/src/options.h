// The options of a compression session and of a single frame.
#pragma once

#include "components.h"
#include "object.h"
#include "properties.h"

namespace lumivex {

struct SessionOptions : Object {
  Properties properties;
};

struct FrameOptions : Object {
  ~FrameOptions() override;

  Ref<ComponentInstance> codec;
  void* extended = nullptr;  // Made by the codec, which keeps the properties in it.
  bool forceKey = false;
};

Status CopyFrameOptions(const FrameOptions& from, Ref<FrameOptions>& copy);

}  // namespace lumivex
