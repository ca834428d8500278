// Source video for the encoder's tests: generated scenes, and the start of a real stream.
#pragma once

#include <string_view>
#include <vector>

#include "support/decoded_stream.h"

namespace jvt::test {

using Clip = std::vector<DecodedPicture>;

enum class Scene {
  kObjects,        // Small patches that move each their own way, over a drifting texture.
  kPan,            // One texture that moves by kPanSpeed.
  kFastMotion,     // The same at some 40 samples a picture.
  kCut,            // kObjects, but with other textures from the fourth picture on.
  kNoise,          // Every sample of every picture at random.
  kBlackAndWhite,  // Flat pictures of 0 and 255 in turn, in all three planes.
  kEdges,          // Moving squares of 0 and 255, from one sample to a macroblock wide.
};

// Where in the picture before the samples of Scene::kPan come from, in quarter samples.
inline constexpr struct { int x = 14, y = -9; } kPanSpeed;

// The same arguments always give the same clip. Width and height are even.
Clip MakeClip(Scene scene, int width, int height, int picture_count);

// The first pictures of a test stream, which must be present.
Clip DecodeClip(std::string_view stream, int picture_count);

// Over all pictures, in dB.
double LumaPsnr(const Clip& a, const Clip& b);

}  // namespace jvt::test
