// The source frames that have gone into the encoder and whose pictures have not come out yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

#include "host/host.h"
#include "platform/result.h"

namespace jvt {

inline constexpr size_t kJVTComp_MaxQueuedFrames = 100;

// Holds a lock on a pixel buffer.
struct UnlockPixels {
  void operator()(lumivex::PixelBuffer* buffer) const { Host::RxBufferUnlockBase(buffer, 0); }
};
using LockedPixels = std::unique_ptr<lumivex::PixelBuffer, UnlockPixels>;

// In the order of arrival. A frame is retained, and its pixels locked, until it leaves.
class FrameQueue {
 public:
  // `pixels` is null for a frame that is not read. kParamErr if the queue is full.
  Result AddFrameToQueue(lumivex::SourceFrame* frame, LockedPixels pixels);

  // The latest frame whose display time has these low 32 bits; null if there is none.
  lumivex::SourceFrame* FindQueuedFrame(int32_t display_time) const;

  // A frame that is not queued is ignored by both.
  void RemoveQueuedFrame(lumivex::SourceFrame* frame);
  void DropQueuedFrame(lumivex::Session* session, lumivex::SourceFrame* frame);

  // Dropping tells the session that the frame will have no sample.
  void DropAll(lumivex::Session* session);
  void Clear() { entries_.clear(); }

  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    HostOwned<lumivex::SourceFrame, Host::HubSourceFrameRelease> frame;
    LockedPixels pixels;  // Unlocked first: the frame keeps the buffer alive.
  };

  std::list<Entry>::iterator Find(const lumivex::SourceFrame* frame);

  std::list<Entry> entries_;
};

}  // namespace jvt
