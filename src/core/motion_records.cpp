/*
 * Sizes the motion store for a picture and sets both write ends of each buffer: the even slot's
 * just past its last record, the odd slot's at its first.
 */
#include "core/motion_records.h"

namespace jvt {

void MotionRecordPool::Init(int width, int height, int slice_context_count) {
  width_in_mbs_ = RoundUpToMbs(width);
  mb_records_.assign(width_in_mbs_ * RoundUpToMbs(height), &default_record_);
  // Rounded up, so 3 slice contexts get 2 buffers.
  const size_t buffer_count = (slice_context_count + 1) / 2;
  buffers_ = AllocAligned<MotionRecord>(buffer_count * BufferSize());
  ends_.resize(2 * buffer_count);
  Rewind();
}

void MotionRecordPool::Rewind() {
  for (size_t i = 0; i < ends_.size() / 2; ++i) {
    ends_[2 * i].next = buffers_.get() + (i + 1) * BufferSize();
    ends_[2 * i + 1].next = buffers_.get() + i * BufferSize();
  }
}

}  // namespace jvt
