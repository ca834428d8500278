// The base of tests that reach the plug-in through its exported entries and the real host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "lumivex/client.h"

namespace lumivex {

inline void PrintTo(Status status, std::ostream* out) { *out << static_cast<int32_t>(status); }

inline void PrintTo(const Census& c, std::ostream* out) {
  *out << c.instances << " instances, " << c.blocks << " blocks, " << c.handles << " handles, "
       << c.sourceFrames << " source frames, " << c.encodedFrames << " encoded frames, "
       << c.otherObjects << " other objects, " << c.locks << " locks";
}

}  // namespace lumivex

namespace jvt::test {

// Once a test and its fixture have let go of everything, the host must hold nothing.
class PlugInTest : public testing::Test {
 protected:
  PlugInTest() {
    EXPECT_EQ(lumivex::Lumivex::ComponentLoadPlugIn("libjvt.so"), lumivex::Status::kOk);
  }
  ~PlugInTest() override {
    lumivex::Lumivex::HostFailCall(lumivex::kAnyRoutine, 0);
    EXPECT_EQ(lumivex::Lumivex::HostCensus(), lumivex::Census{});
  }

  static lumivex::Owned<lumivex::ComponentInstance> OpenCodec(lumivex::Code component_type) {
    lumivex::Owned<lumivex::ComponentInstance> instance;
    EXPECT_EQ(lumivex::Lumivex::ComponentOpenDefaultInstance(
                  component_type, lumivex::kCodecTypeAvc1, lumivex::Out(instance)),
              lumivex::Status::kOk);
    return instance;
  }
};

}  // namespace jvt::test
