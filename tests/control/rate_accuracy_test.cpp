// The rate controllers with the real encoder.
#include <gtest/gtest.h>

#include "platform/diagnostics.h"
#include "support/clips.h"
#include "support/encoded_stream.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

constexpr char kStream[] = "field/foreman-cif-cabac-slices";
constexpr int kFramesPerSec = 30;
constexpr int kFrames = 10 * kFramesPerSec;

struct Controller {
  const char* name;
  const char* options;
  double tolerance;  // 0: the size only has to rise with the target.
  bool followsChanges = true;
};

// With groups of pictures, the picture-level controller keeps the bit rate that it began with. The
// slices of the macroblock model share a budget, so only one thread gives it a repeatable result.
constexpr Controller kControllers[] = {{"SinglePass", "-74 -101 s", 0.15, false},
                                       {"Conferencing", "-68 -101 i", 0.2},
                                       {"Broadcasting", "-68 -101 b", 0},
                                       {"MacroblockModel", "-68 -30 2 -35 1", 0.2},
                                       {"BitAlloc", "-68 -30 16", 0.2}};

// Of the pictures from display index `first` on.
double BitsPerSec(const EncodedStream& stream, uint32_t first = 0) {
  size_t bytes = 0;
  for (const tool::CodedPicture& picture : stream.pictures) {
    if (picture.meta.displayIndex >= first) bytes += picture.bytes.size();
  }
  return 8.0 * bytes * kFramesPerSec / (stream.pictures.size() - first);
}

class RateAccuracy : public testing::TestWithParam<Controller> {
 protected:
  EncodedStream Encode(const Clip& clip, int bits_per_sec, const EncodePlan& plan = {},
                       const std::string& more_options = "") const {
    const MutedDiagnostics muted;
    const std::string options = GetParam().options + more_options + " -21 " +
                                std::to_string(kFramesPerSec) + " -20 " +
                                std::to_string(bits_per_sec);
    return EncodeClip(ParseOptions(options, clip[0].width, clip[0].height), clip, plan);
  }
};

INSTANTIATE_TEST_SUITE_P(Controller, RateAccuracy, testing::ValuesIn(kControllers),
                         [](const auto& controller) { return controller.param.name; });

TEST_P(RateAccuracy, StarvedOrFlatVideoRoundTrips) {
  for (const Scene scene : {Scene::kCut, Scene::kBlackAndWhite}) {
    const Clip clip = MakeClip(scene, 64, 48, 16);
    for (const int rate : {2000, 200'000}) {
      EXPECT_EQ(FindRoundTripFault(Encode(clip, rate, {}, " -22 7 -34 3 -35 3"), clip), "") << rate;
    }
  }
}

TEST_P(RateAccuracy, TenSecondsOfVideoMeetTheTarget) {
  if (kSanitized) GTEST_SKIP() << "too slow under the sanitizers";
  JVT_REQUIRE_STREAM(kStream);
  const Controller& controller = GetParam();
  const Clip clip = DecodeClip(kStream, kFrames);

  std::vector<EncodedStream> streams;
  constexpr int kLow = 200'000, kMiddle = 500'000, kHigh = 1'000'000;
  for (const int rate : {kLow, kMiddle, kHigh}) {
    const double previous = streams.empty() ? 0 : BitsPerSec(streams.back());
    const EncodedStream& stream = streams.emplace_back(Encode(clip, rate));
    ASSERT_EQ(FindRoundTripFault(stream, clip), "") << rate;
    EXPECT_GT(BitsPerSec(stream), 1.25 * previous) << rate;
    if (controller.tolerance > 0) {
      EXPECT_NEAR(BitsPerSec(stream) / rate, 1, controller.tolerance) << rate;
    }
  }
  if (!controller.followsChanges) return;

  // Three seconds after a change, the rate is that of a stream with the new target all along.
  constexpr int kChange = 3 * kFramesPerSec, kSettled = 6 * kFramesPerSec;
  const auto expect_followed = [&](int from, uint32_t to, const EncodedStream& steady) {
    const auto change = [to](int frame, rateParams& rate) {
      if (frame >= kChange) rate.bitsPerSec = to;
    };
    const EncodedStream changed = Encode(clip, from, {.adjustRate = change});
    EXPECT_NEAR(BitsPerSec(changed, kSettled) / BitsPerSec(steady), 1, 0.25) << to;
  };
  expect_followed(kMiddle, kLow, streams[0]);
  expect_followed(kLow, kMiddle, streams[1]);
}

// However the settings lay out the pictures, the targets of a key-frame period add up to its share.
TEST(MacroblockModelAccuracy, FiveSecondsMeetTheTargetWithEachPattern) {
  if (kSanitized) GTEST_SKIP() << "too slow under the sanitizers";
  JVT_REQUIRE_STREAM(kStream);
  constexpr int kRate = 1'000'000;
  const Clip clip = DecodeClip(kStream, 5 * kFramesPerSec);
  for (const char* key_frames : {"", " -22 15", " -75 0.5"}) {
    for (const int b_pictures : {0, 1, 3}) {
      const std::string options = "-68 -30 2 -35 1 -21 " + std::to_string(kFramesPerSec) + " -20 " +
                                  std::to_string(kRate) + " -06 " + std::to_string(b_pictures) +
                                  key_frames;
      const MutedDiagnostics muted;
      const EncodedStream stream =
          EncodeClip(ParseOptions(options, clip[0].width, clip[0].height), clip);
      ASSERT_EQ(stream.result, Result::kOk) << options;
      EXPECT_NEAR(BitsPerSec(stream) / kRate, 1, 0.15) << options;
    }
  }
}

}  // namespace
}  // namespace jvt::test
