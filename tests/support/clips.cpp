/*
 * Makes video for tests and measures how far two clips differ. MakeClip walks every plane in
 * quarter-sample positions and asks SampleOf for each value, which comes from Hash directly for
 * noise, or by way of Slopes and Texture for smooth content. No state is kept between samples: a
 * value follows from scene, position, time and plane alone, so motion is simply a shifted
 * position. DecodeClip takes its pictures from a stream instead.
 */
#include "support/clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "support/streams.h"

namespace jvt::test {
namespace {

// Returns the top 8 bits, so 0 to 255. Unsigned arithmetic wraps, which lets negative coordinates
// through as well.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9E3779B1 ^ y * 0x85EBCA77 ^ seed * 0xC2B2AE3D;
  h = (h ^ h >> 15) * 0x2C1B3C6D;
  return (h ^ h >> 13) * 0x297A2D39 >> 24;
}

// Random values on a grid of 1 << `shift`, and smooth slopes between them.
int Slopes(int x, int y, int shift, uint32_t seed) {
  // The right shift rounds down, so grid cells keep their size on both sides of zero.
  const int size = 1 << shift, column = x >> shift, row = y >> shift;
  const auto blend = [size](int from, int to, int position) {
    const int t = position & (size - 1);
    // The curve is flat at both ends, so neighbouring cells join without a crease. Halfway, with
    // size 16 and t = 8, the weight is 64 * 32 / 4096 = 1/2.
    return from + (to - from) * t * t * (3 * size - 2 * t) / (size * size * size);
  };
  const auto across = [&](int r) {
    return blend(static_cast<int>(Hash(column, r, seed)),
                 static_cast<int>(Hash(column + 1, r, seed)), x);
  };
  return blend(across(row), across(row + 1), y);
}

// Positions are in quarter samples from here on.
int Texture(int x, int y, uint32_t seed) {
  // The weights 2 and 1 over 3 keep the sum within 0 to 255.
  return (2 * Slopes(x, y, 6, seed) + Slopes(x, y, 4, seed + 100)) / 3;
}

// Cells of 22 samples, so that they straddle macroblocks. Each shows a flat area, the background, a
// patch with a motion of its own, or one that flickers between two textures.
int Objects(int x, int y, int time, uint32_t seed) {
  constexpr int kCell = 88;
  const uint32_t cell = Hash((x + 2 * time) / kCell, y / kCell, 7);
  // Taken from other bits than the kind of cell: -3 to 4 across and -1 to 2 down.
  const int speed_x = static_cast<int>(cell >> 3 & 7) - 3,
            speed_y = static_cast<int>(cell >> 6) - 1;
  switch (cell % 8) {
    case 0:
      return 40 + 3 * time;
    case 1:
      return Texture(x, y, seed + 10 * (1 + time % 2));
    case 2:
    case 3:
    case 4:
      return Texture(x + 3 * speed_x * time, y + 5 * speed_y * time, seed + 30);
    default:
      return Texture(x + 3 * time, y + time, seed);
  }
}

int SampleOf(Scene scene, int x, int y, int time, uint32_t plane) {
  switch (scene) {
    case Scene::kObjects:
      return Objects(x, y, time, plane);
    case Scene::kPan:
      return Texture(x + kPanSpeed.x * time, y + kPanSpeed.y * time, plane);
    case Scene::kFastMotion:
      return Texture(x - 150 * time, y + 170 * time, plane);
    case Scene::kCut:
      return Objects(x, y, time, time < 3 ? plane : plane + 3);
    case Scene::kNoise:
      return static_cast<int>(Hash(x, y, 3 * time + plane));
    case Scene::kNoiseOf0And255:
      return Hash(x, y, 3 * time + plane) & 1 ? 255 : 0;
    case Scene::kBlackAndWhite:
      return time % 2 * 255;
    default:
      // Each band of 16 luma rows has its own square size, 1 to 16 samples, which changes with
      // every picture.
      const int shift = 2 + (y / 64 + time) % 5;
      return (((x + 64 * time) ^ y) >> shift & 1) * 255;
  }
}

}  // namespace

Clip MakeClip(Scene scene, int width, int height, int picture_count) {
  Clip clip(picture_count, {.width = width, .height = height});
  for (int time = 0; time < picture_count; ++time) {
    for (int plane = 0; plane < 3; ++plane) {
      // A chroma sample covers two luma samples each way, so a step of 8 keeps all planes on the
      // same scene.
      const int step = plane == 0 ? 4 : 8;
      for (int y = 0; y < 4 * height; y += step) {
        for (int x = 0; x < 4 * width; x += step) {
          clip[time].planes.push_back(static_cast<uint8_t>(SampleOf(scene, x, y, time, plane)));
        }
      }
    }
  }
  return clip;
}

Clip MakeFlatBlockClip(int width, int height, int picture_count, int inverted) {
  Clip clip(picture_count, {.width = width, .height = height});
  for (int time = 0; time < picture_count; ++time) {
    std::vector<uint8_t>& samples = clip[time].planes;
    for (uint32_t plane = 0; plane < 3; ++plane) {
      const int plane_width = plane == 0 ? width : width / 2;
      const int plane_height = plane == 0 ? height : height / 2;
      const size_t start = samples.size();
      // Has to come before any block pointer is taken, since growing the vector can move its
      // samples.
      samples.resize(start + size_t{1} * plane_width * plane_height);
      const uint32_t seed = 3 * time + plane;
      for (int y = 0; y < plane_height; y += 4) {
        for (int x = 0; x < plane_width; x += 4) {
          uint8_t* block = &samples[start + y * plane_width + x];
          const uint8_t value = Hash(x, y, seed) & 1 ? 255 : 0;
          for (int row = 0; row < 4; ++row) std::fill_n(block + row * plane_width, 4, value);
          for (int flip = 0; flip < inverted; ++flip) {
            const uint32_t place = Hash(x + flip, y, seed + 1000);
            // Bits 2 and 3 choose the row, bits 0 and 1 the column: 13 is row 3, column 1.
            block[(place >> 2 & 3) * plane_width + (place & 3)] ^= 255;
          }
        }
      }
    }
  }
  return clip;
}

Clip DecodeClip(std::string_view stream, int picture_count) {
  // H.264 lets at most 16 frames be held back for reordering, so this many extra samples complete
  // the first pictures in output order.
  constexpr size_t kMostReordered = 16;
  std::vector<Sample> samples = SplitIntoSamples(ReadStream(stream));
  samples.resize(std::min(samples.size(), picture_count + kMostReordered));
  Clip clip = DecodeSamples(samples).pictures;
  clip.resize(std::min<size_t>(clip.size(), picture_count));
  return clip;
}

// Pools the squared error of all pictures rather than averaging their PSNRs. Equal clips give
// infinity, and a clip b with fewer pictures than a throws from at().
double LumaPsnr(const Clip& a, const Clip& b) {
  int64_t squares = 0, count = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto first = a[i].Luma(), second = b.at(i).Luma();
    for (size_t n = 0; n < first.size(); ++n, ++count) {
      squares += (first[n] - second[n]) * (first[n] - second[n]);
    }
  }
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / static_cast<double>(squares));
}

}  // namespace jvt::test
