// Source video for the encoder's tests: generated scenes, and the start of a real stream.
#pragma once

#include <string_view>
#include <vector>

#include "support/decoded_stream.h"

namespace jvt::test {

using Clip = std::vector<DecodedPicture>;

enum class Scene {
  kObjects,         // Small patches that move each their own way, over a drifting texture.
  kPan,             // One texture that moves by kPanSpeed.
  kFastMotion,      // The same at some 40 samples a picture.
  kCut,             // kObjects, but with other textures from the fourth picture on.
  kNoise,           // Every sample of every picture at random.
  kNoiseOf0And255,  // The same, of 0 and 255 alone.
  kBlackAndWhite,   // Flat pictures of 0 and 255 in turn, in all three planes.
  kEdges,           // Moving squares of 0 and 255, from one sample to a macroblock wide.
};

// Where in the picture before the samples of Scene::kPan come from, in quarter samples.
inline constexpr struct { int x = 14, y = -9; } kPanSpeed;

// The same arguments always give the same clip. Width and height are even.
Clip MakeClip(Scene scene, int width, int height, int picture_count);

// Flat 4x4 blocks of 0 or 255 in every plane, the choice at random from block to block, each with
// `inverted` of its samples, at random places, flipped to the other value. Few pictures cost more
// at QP 0. Width and height are multiples of 8.
Clip MakeFlatBlockClip(int width, int height, int picture_count, int inverted);

// The first pictures of a test stream, which must be present.
Clip DecodeClip(std::string_view stream, int picture_count);

// Over all pictures, in dB.
double LumaPsnr(const Clip& a, const Clip& b);

}  // namespace jvt::test
