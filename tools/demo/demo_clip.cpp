// demo_clip: makes the demonstration's clip, and measures what coding has left of it.
//
//   demo_clip make OUT.y4m
//   demo_clip psnr SOURCE.y4m DECODED.y4m
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "common/failure.h"
#include "jvt/y4m_reader.h"

namespace jvt::tool {
namespace {

constexpr int kWidth = 640, kHeight = 360, kFramesPerSecond = 30, kFrameCount = 90;

struct Color {
  double y, cb, cr;
};

struct Ball {
  double speedX, speedY;  // Pixels per frame.
  double radius;
  Color color;
};

constexpr Ball kBalls[] = {{5.3, 3.1, 46, {110, 100, 205}},
                           {8.9, 6.7, 32, {200, 50, 145}},
                           {3.7, 9.2, 24, {90, 200, 110}}};

// Goes back and forth between 0 and `limit`.
double Bounce(double distance, double limit) {
  // With a limit of 640, distance 0 gives 640, 640 gives 0 and 1280 gives 640 again. A negative
  // distance would leave the range: -10 gives 650.
  return std::abs(std::fmod(distance, 2 * limit) - limit);
}

// Rippled hills with a chequered pattern.
Color Landscape(double x, double y) {
  const double hills = std::sin(x / 47 + 2 * std::sin(y / 31));
  const double ripples = std::sin(x / 2.3 + 5 * hills) * std::sin(y / 1.9 + x / 23);
  // Squares of 40 pixels. The casts and the remainder rely on coordinates that are not negative.
  const int square = (static_cast<int>(x / 40) + static_cast<int>(y / 40)) % 2;
  // Luma stays within 49..185, Cb within 98..142 and Cr within 108..136, as each sine is within
  // -1..1.
  return {105 + 40 * hills + 16 * ripples + 24 * square, 120 + 22 * hills,
          122 + 14 * std::sin(y / 53)};
}

// Shaded balls bounce before a landscape that pans.
Color ColorAt(int x, int y, int time) {
  // The first ball that covers the point wins, so earlier entries lie in front.
  for (const Ball& ball : kBalls) {
    // Without the 40 frames of lead all balls would start in the same corner, at (640, 360). With
    // it the first starts at x = 428, as 5.3 * 40 is 212.
    const double dx = x - Bounce(ball.speedX * (time + 40), kWidth);
    const double dy = y - Bounce(ball.speedY * (time + 40), kHeight);
    // 1 at the centre and 0 at the rim, so luma is scaled by 0.5 to 1.1. The brightest ball
    // reaches 220.
    const double depth = 1 - (dx * dx + dy * dy) / (ball.radius * ball.radius);
    if (depth > 0) return {ball.color.y * (0.5 + 0.6 * depth), ball.color.cb, ball.color.cr};
  }
  return Landscape(x + 1.75 * time, y + 0.4 * time);
}

void MakeClip(const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "YUV4MPEG2 W" << kWidth << " H" << kHeight << " F" << kFramesPerSecond
       << ":1 Ip A1:1 C420mpeg2\n";
  for (int time = 0; time < kFrameCount; ++time) {
    std::string luma, cb, cr;
    // Every colour lies within 0..255, so the rounded value fits a sample.
    const auto append = [](std::string& plane, double value) {
      plane += static_cast<char>(std::lround(value));
    };
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Color color = ColorAt(x, y, time);
        append(luma, color.y);
        // Chroma is the colour of the top left pixel of each 2x2 group, not an average.
        if (x % 2 != 0 || y % 2 != 0) continue;
        append(cb, color.cb);
        append(cr, color.cr);
      }
    }
    file << "FRAME\n" << luma << cb << cr;
  }
  // Closing flushes what is still buffered. The stream keeps its error state, so this one test
  // also covers a failed open and every earlier write.
  file.close();
  if (!file) throw SystemFailure("write", path);
}

void PrintLumaPsnr(const std::string& source_path, const std::string& decoded_path) {
  Y4mReader source(source_path), decoded(decoded_path);
  const ClipFormat& format = source.format();
  if (format.width != decoded.format().width || format.height != decoded.format().height) {
    throw Failure("the clips differ in size");
  }
  std::vector<uint8_t> a(format.FrameBytes()), b(a.size());
  double squares = 0, samples = 0;
  for (bool more = true; more;) {
    more = source.ReadFrame(a);
    // Both clips are read in each turn, so one that is longer by a single frame is noticed. When
    // both end together the sum below is skipped.
    if (more != decoded.ReadFrame(b)) throw Failure("the clips differ in length");
    for (size_t i = 0; more && i < format.LumaBytes(); ++i, ++samples) {
      squares += (a[i] - b[i]) * (a[i] - b[i]);
    }
  }
  // The error is pooled over the whole clip, not averaged by frame. A mean squared error of 1
  // gives 48.13 dB.
  std::printf("%.2f\n", 10 * std::log10(255.0 * 255.0 * samples / squares));
}

}  // namespace
}  // namespace jvt::tool

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 2 && words[0] == "make") {
      jvt::tool::MakeClip(words[1]);
    } else if (words.size() == 3 && words[0] == "psnr") {
      jvt::tool::PrintLumaPsnr(words[1], words[2]);
    } else {
      std::fputs("usage: demo_clip make OUT.y4m | psnr SOURCE.y4m DECODED.y4m\n", stderr);
      return 2;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "demo_clip: %s\n", failure.what());
    return 1;
  }
}
