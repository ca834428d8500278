/*
 * Keeps each frame from its entry into the encoder until its picture is dealt with, holding a host
 * reference and, where the pixels are read, a lock. Frames join at the back and leave either
 * silently, by removal, or by dropping, which tells the session first.
 */
#include "component/compressor/frame_queue.h"

#include <algorithm>
#include <utility>

#include "platform/diagnostics.h"

namespace jvt {

using lumivex::SourceFrame;

Result FrameQueue::AddFrameToQueue(SourceFrame* frame, LockedPixels pixels) {
  if (entries_.size() == kJVTComp_MaxQueuedFrames) {
    return Refuse(Result::kParamErr,
                  "{AddFrameToQueue} kJVTComp_MaxQueuedFrames == glob->queuedFrameCount, returning "
                  "paramErr\n");
  }
  // The entry is made before the frame is retained: if the list cannot allocate, no reference has
  // been taken.
  Entry& entry = entries_.emplace_back();
  Host::HubSourceFrameRetain(frame);
  entry.frame.reset(frame);
  entry.pixels = std::move(pixels);
  return Result::kOk;
}

SourceFrame* FrameQueue::FindQueuedFrame(int32_t display_time) const {
  // Searched from the back, so that the newer of two matching frames wins. A time of 2^32 + 5
  // matches 5; a frame whose timing cannot be read is passed over.
  const auto found = std::find_if(entries_.rbegin(), entries_.rend(), [&](const Entry& entry) {
    int64_t time = 0;
    const Result read =
        Host::HubSourceFrameTiming(entry.frame.get(), &time, nullptr, nullptr, nullptr);
    return !Failed(read) && static_cast<int32_t>(time) == display_time;
  });
  return found != entries_.rend() ? found->frame.get() : nullptr;
}

void FrameQueue::RemoveQueuedFrame(SourceFrame* frame) {
  if (const auto entry = Find(frame); entry != entries_.end()) entries_.erase(entry);
}

void FrameQueue::DropQueuedFrame(lumivex::Session* session, SourceFrame* frame) {
  if (Find(frame) == entries_.end()) return;
  // Reported while the queue still holds its reference, which the removal gives up.
  Host::HubSessionReportDroppedFrame(session, frame);
  RemoveQueuedFrame(frame);
}

void FrameQueue::DropAll(lumivex::Session* session) {
  while (!entries_.empty()) DropQueuedFrame(session, entries_.front().frame.get());
}

std::list<FrameQueue::Entry>::iterator FrameQueue::Find(const SourceFrame* frame) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const Entry& entry) { return entry.frame.get() == frame; });
}

}  // namespace jvt
