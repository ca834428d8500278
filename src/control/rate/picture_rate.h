// The records and constants that all rate controllers use.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/block_geometry.h"
#include "core/slice_type.h"

namespace jvt {

// A bit rate and a frame rate. Both are always positive and finite, so they are safe divisors.
class PictureRate {
 public:
  // Takes over each of the two that is usable; the other stays as it was.
  PictureRate& Follow(uint32_t bits_per_sec, float frames_per_sec) {
    if (bits_per_sec > 0) bits_per_sec_ = bits_per_sec;
    if (frames_per_sec > 0 && std::isfinite(frames_per_sec)) frames_per_sec_ = frames_per_sec;
    return *this;
  }

  double BitsPerSec() const { return bits_per_sec_; }
  double FramesPerSec() const { return frames_per_sec_; }
  double BitsPerPicture() const { return BitsPerSec() / FramesPerSec(); }

 private:
  uint32_t bits_per_sec_ = 100'000;
  float frames_per_sec_ = 30;
};

// Over whole macroblocks.
inline double BitsPerPixel(double bits_per_picture, int mb_count) {
  return bits_per_picture / (kMbSize * kMbSize) / mb_count;
}

// The controllers learn about each type of picture apart.
template <typename T>
struct ByPictureType {
  T i{};
  T p{};
  T b{};

  T& operator[](SliceType type) { return type == SliceType::kB ? b : IsIntraSlice(type) ? i : p; }
  const T& operator[](SliceType type) const {
    return type == SliceType::kB ? b : IsIntraSlice(type) ? i : p;
  }
};

// No controller that works by pictures goes below this QP: finer steps only waste bits.
inline constexpr int kMinControlledQp = 12;

// The QP to start from when nothing has been learnt yet.
inline constexpr int kUninformedQp = 26;

}  // namespace jvt
