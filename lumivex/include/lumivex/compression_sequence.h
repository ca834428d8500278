// Drives a compressor through its requests, for clients of the host (library lumivex_client).
//
//   Open; SetOption and SetProperty; Start; then Encode each frame, and Complete.
//
// With option::kMultiPass, repeat after Start until a pass has had kPassEmitsFrames:
//
//   NextPass; BeginPass; Encode each frame; EndPass.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "lumivex/client.h"
#include "lumivex/session_options.h"

namespace lumivex {

class CompressionSequence {
 public:
  // Opens a compressor of the loaded plug-in.
  Status Open();

  template <typename Value>
  Status SetOption(SessionOption<Value> option, const std::type_identity_t<Value>& value) {
    return Lumivex::HubSessionOptionsSetProperty(options_.get(), kSessionOptionsClass, option.id,
                                                 sizeof value, &value);
  }
  Status SetProperty(Code property_class, Code id, uint32_t value);

  // Starts a session, in place of any earlier one.
  Status Start(int16_t width, int16_t height, SampleSink sink);

  // A buffer as the compressor wants them; it holds whatever its last frame left.
  Status NewPixelBuffer(Owned<PixelBuffer>& buffer);
  Status Encode(PixelBuffer* buffer, FrameTiming timing, FrameOptions* options = nullptr);
  Status Complete(int64_t up_to_display_time = std::numeric_limits<int64_t>::max());

  // Asks for the mode flags of the pass that is to run next.
  Status NextPass(uint32_t& mode);
  Status BeginPass(uint32_t mode);
  Status EndPass();

  // The record that describes the samples; it is there once one has been emitted.
  Status ReadAvcC(std::vector<uint8_t>& record) const;

  ComponentInstance* instance() const { return instance_.get(); }
  Session* session() const { return session_.get(); }
  MultiPassStorage* storage() const { return storage_.get(); }

 private:
  Owned<SessionOptions> options_;
  Owned<MultiPassStorage> storage_;
  Owned<Session> session_;
  Owned<ComponentInstance> instance_;  // Closed first: it keeps the addresses of the others.
};

}  // namespace lumivex
