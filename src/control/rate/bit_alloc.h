// The BitAlloc rate controller: one QP for each picture, from running averages of the pictures of
// its type and the level of a leaky bucket that stands for the decoder's buffer.
#pragma once

#include <cstdint>

#include "control/rate/picture_rate.h"
#include "core/frame.h"

namespace jvt {

// The decoder's buffer, kept in seconds of transmission.
class BitAllocBuffer {
 public:
  explicit BitAllocBuffer(PictureRate rate);

  // Jitter in the rate is smoothed; a larger change is taken up at once.
  void UpdateBitRate(double bits_per_sec);
  void UpdateFramePeriod(double seconds);

  // The level against its target, given the size of the next picture: -1 is empty and 1 full. It
  // goes beyond both.
  double GetDeviation(double bits) const;

  // Logs the new level on standard error.
  void AddFrame(double bits);

 private:
  double Seconds(double bits) const { return bits * (1 / bits_per_sec_); }

  double bits_per_sec_;
  double frame_period_;
  double size_;
  double size_in_bits_;
  double fullness_;  // Negative after an underflow.
};

// What BitAlloc has learnt about one type of picture. Also the values of a single picture.
struct BitAllocModel {
  double qp = -1;  // The defaults are how the log shows a type that has not been coded yet.
  int64_t maskingStrength = -1;
  int64_t residualEnergy = -1;
  int64_t nonTextureBits = -1;
  int64_t textureBits = -1;

  bool IsSet() const { return qp >= 0; }
  void Update(const BitAllocModel& picture);

  // These need a model that is set.
  int QpForMasking(int64_t masking) const;
  double PredictFrameSize(int64_t masking, int64_t residual) const;
};

class BitAlloc {
 public:
  // B pictures use up to `active_references` entries of each list.
  BitAlloc(PictureRate rate, int active_references)
      : buffer_(rate), active_references_(active_references) {}

  // Returns 12..51. Marks the frame as skipped when the buffer runs low.
  int ChooseFrameQp(Frame& frame, const std::array<RefList, 2>& ref_lists, PictureRate rate);

  // Learns from the coded picture, and logs it on standard error.
  void Update(const Frame& frame, int qp, int64_t non_texture_bits, int64_t texture_bits);

 private:
  int ChooseAnchorQp(Frame& frame, PictureRate rate);
  int ChooseBQp(Frame& frame, const std::array<RefList, 2>& ref_lists) const;

  BitAllocBuffer buffer_;
  ByPictureType<BitAllocModel> models_;
  int active_references_;
};

}  // namespace jvt
