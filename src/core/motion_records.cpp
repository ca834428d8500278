#include "core/motion_records.h"

namespace jvt {

void MotionRecordPool::Init(int width, int height, int slice_context_count) {
  width_in_mbs_ = RoundUpToMbs(width);
  mb_records_.assign(width_in_mbs_ * RoundUpToMbs(height), &default_record_);
  buffers_.resize((slice_context_count + 1) / 2);
  for (auto& buffer : buffers_) {
    buffer = AllocAligned<MotionRecord>(mb_records_.size() * kLumaBlocks);
  }
  ends_.resize(2 * buffers_.size());
  Rewind();
}

void MotionRecordPool::Rewind() {
  for (size_t i = 0; i < buffers_.size(); ++i) {
    ends_[2 * i].next = buffers_[i].get() + mb_records_.size() * kLumaBlocks;
    ends_[2 * i + 1].next = buffers_[i].get();
  }
}

}  // namespace jvt
