// The pooled record of one picture: samples, motion, and what the reference store knows of it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/attached.h"
#include "core/motion_records.h"
#include "core/picture_buffer.h"
#include "core/slice_type.h"

namespace jvt {

struct EncoderFrameData;  // The encoder's: timing, motion field and look-ahead analysis.

inline constexpr int kNoLongTermIdx = -1;

struct PixInfo {
  uint32_t picId = 0;    // The identifier that the decoder's caller gave the sample.
  int poc = 0;           // PicOrderCnt.
  int frameNumWrap = 0;  // frame_num, less MaxFrameNum for each wrap since.
  int longTermFrameIdx = kNoLongTermIdx;
  SliceType sliceType = SliceType::kI;  // Of the first slice.
  bool isIdr = false;
  bool isReference = false;  // Short- or long-term.
  bool isLongTerm = false;
  bool isDecoded = false;    // Complete; only such pictures are listed or marked.
  bool outputDone = true;    // Handed out for display, or in no need of it.
  bool nonExisting = false;  // Made up for a gap in frame_num.
  bool hasPoc = true;        // Such a frame has no order count under pic_order_cnt_type 0.
};

struct Frame {
  // The pool takes a frame back once neither of these holds it.
  bool lookAheadBusy = false;
  bool refStoreBusy = false;

  // 1 + the frame's index in its pool, 0 outside any. Motion records name references by it.
  uint8_t poolId = 0;
  // Rises with every frame that the pool hands out.
  uint64_t serial = 0;

  PixInfo pixInfo;
  PictureBuffer picture;
  MotionRecordPool motionRecords;
  Attached<EncoderFrameData> encoder;  // Null in the decoder.
};

// Whether `candidate` is the picture that a motion record of `user` names by `pic_id`. A pool id
// alone does not tell: the frame may have been recycled since, and is then younger than `user`.
inline bool IsPictureNamedBy(const Frame& candidate, const Frame& user, uint8_t pic_id) {
  return candidate.poolId == pic_id && candidate.serial < user.serial;
}

// One entry more than can be active, so that kNoRef is an index too.
inline constexpr int kRefListSize = kMaxRefs + 1;
using RefList = std::array<Frame*, kRefListSize>;

enum class FrameKind {
  kPicture,
  kNoPicture,  // The record alone: enough to follow marking and output order.
};

struct FrameFormat {
  int width = 0;  // Luma samples.
  int height = 0;
  FrameKind kind = FrameKind::kPicture;
  int sliceContextCount = 1;  // How many jobs may store motion at once.
  // Attaches what higher folders keep with a picture, and so makes it a decoder's or an encoder's
  // frame. May be null; may throw std::bad_alloc.
  void (*outfit)(Frame&) = nullptr;
};

// Throws std::bad_alloc.
std::unique_ptr<Frame> CreateFrame(const FrameFormat& format);

// Readies a frame for another picture: held by nobody, no reference, nothing to output.
void ResetFrame(Frame& frame);

}  // namespace jvt
