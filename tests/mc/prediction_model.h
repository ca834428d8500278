// Reference pictures for tests, and H.264 8.4.2.2 written out sample by sample.
#pragma once

#include <algorithm>
#include <memory>
#include <random>

#include "core/frame.h"
#include "mc/half_sample_cache.h"

namespace jvt::test {

// Sets the bytes of both planes to sample(x, y); the chroma rows follow the luma rows.
template <class Sample>
void Paint(const PictureBuffer& picture, Sample sample) {
  // Luma takes paddedHeight rows and chroma half as many. Both are written through the luma
  // pointer, so the planes must lie back to back with one stride.
  for (int y = 0; y < picture.paddedHeight * 3 / 2; ++y) {
    for (int x = 0; x < picture.stride; ++x) {
      picture.lumaPlane[y * picture.stride + x] = static_cast<uint8_t>(sample(x, y));
    }
  }
}

inline std::unique_ptr<Frame> NoiseFrame(int width, int height, std::mt19937& random) {
  auto frame = CreateFrame({.width = width, .height = height, .outfit = AttachHalfSampleCache});
  Paint(frame->picture, [&](int, int) { return random(); });
  return frame;
}

inline int Clip1(int value) { return std::clamp(value, 0, 255); }

// The weights 1, -5, 20, 20, -5, 1 sum to 32. The sum is returned unrounded so that it can be
// filtered again; a flat area of value v gives 32v, and (32v + 16) >> 5 is v.
template <class Value>
int SixTaps(Value at) {
  return at(-2) - 5 * at(-1) + 20 * at(0) + 20 * at(1) - 5 * at(2) + at(3);
}

// The luma sample at (x, y) displaced by `mv` (8.4.2.2.1, table 8-12).
inline int ModelLuma(const PictureBuffer& picture, int x, int y, MotionVector mv) {
  const auto full = [&](int dx, int dy) -> int {
    // The shift floors, so mv.x = -1 is whole offset -1 with fraction 3. Clamping the coordinates
    // repeats the border samples at any distance.
    const int column = std::clamp(x + (mv.x >> 2) + dx, 0, picture.paddedWidth - 1);
    const int row = std::clamp(y + (mv.y >> 2) + dy, 0, picture.paddedHeight - 1);
    return picture.lumaPlane[row * picture.stride + column];
  };
  const auto b1 = [&](int dy) { return SixTaps([&](int dx) { return full(dx, dy); }); };
  const auto h1 = [&](int dx) { return SixTaps([&](int dy) { return full(dx, dy); }); };
  const int b = Clip1((b1(0) + 16) >> 5), s = Clip1((b1(1) + 16) >> 5);
  const int h = Clip1((h1(0) + 16) >> 5), m = Clip1((h1(1) + 16) >> 5);
  // The unrounded row sums are filtered again vertically. Two passes scale by 32 * 32 = 1024,
  // hence the 512 and the shift by 10.
  const int j = Clip1((SixTaps(b1) + 512) >> 10);
  const int g = full(0, 0);
  const auto mean = [](int p, int q) { return (p + q + 1) >> 1; };
  const int by_fraction[4][4] = {{g, mean(g, b), b, mean(full(1, 0), b)},
                                 {mean(g, h), mean(b, h), mean(b, j), mean(b, m)},
                                 {h, mean(h, j), j, mean(j, m)},
                                 {mean(full(0, 1), h), mean(h, s), mean(j, s), mean(m, s)}};
  return by_fraction[mv.y & 3][mv.x & 3];
}

// The byte at (x, y) of the interleaved chroma plane displaced by `mv` (8.4.2.2.2).
inline int ModelChroma(const PictureBuffer& picture, int x, int y, MotionVector mv) {
  const auto at = [&](int dx, int dy) -> int {
    // x counts interleaved bytes: x / 2 is the chroma column and x % 2 selects the component. A
    // luma quarter sample is an eighth of a chroma sample.
    const int column = std::clamp(x / 2 + (mv.x >> 3) + dx, 0, picture.paddedWidth / 2 - 1);
    const int row = std::clamp(y + (mv.y >> 3) + dy, 0, picture.paddedHeight / 2 - 1);
    return picture.chromaPlane[row * picture.stride + 2 * column + x % 2];
  };
  const int fx = mv.x & 7, fy = mv.y & 7;
  return ((8 - fx) * (8 - fy) * at(0, 0) + fx * (8 - fy) * at(1, 0) + (8 - fx) * fy * at(0, 1) +
          fx * fy * at(1, 1) + 32) >>
         6;
}

}  // namespace jvt::test
