// The decisions really decide: motion is found, and real video gets small.
#include <gtest/gtest.h>

#include <algorithm>

#include "encoder/core_driver.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

TEST(Compression, PanIsFoundAtItsTrueSpeed) {
  EncodeJob job(MakeClip(Scene::kPan, 112, 96, 2), "IP");
  job.params.SetAllQps(22);
  job.params.mvr = 8;
  for (const int decision : {0, 2, 3, 4, 5}) {
    job.params.interDecision = static_cast<InterDecision>(decision);
    const auto motion = Encode(job).pictures[1].mbMotion;
    const auto found = std::count_if(motion.begin(), motion.end(), [](const auto& records) {
      return !records.empty() && records[0].mv[0] == MakeMv(kPanSpeed.x, kPanSpeed.y);
    });
    EXPECT_GT(found, std::ssize(motion) * 2 / 3) << decision;
  }
}

using RealVideo = testing::TestWithParam<int>;

TEST_P(RealVideo, PredictedPicturesAreSmallAndCabacSmallerStill) {
  constexpr char kStream[] = "conformance/BA_MW_D";
  JVT_REQUIRE_STREAM(kStream);
  EncodeJob job(DecodeClip(kStream, 5), "IBPBP");
  job.params.interDecision = static_cast<InterDecision>(GetParam());
  job.params.intraDecision = GetParam() == 0 ? IntraDecision::kRd : IntraDecision::kFastRd;
  job.params.mvr = GetParam() == 0 ? 6 : 16;
  job.params.SetAllQps(28);
  const EncodedClip cavlc = ExpectRoundTrip(job);
  job.params.entropyCodingMode = true;
  const EncodedClip cabac = ExpectRoundTrip(job);

  EXPECT_LT(cabac.stream.size(), cavlc.stream.size());
  EXPECT_GT(LumaPsnr(job.clip, cabac.reconstruction), 35);
  const auto bits = [&](int picture) { return cabac.pictures[picture].meta.frameBits; };
  EXPECT_LT(3 * std::max(bits(2), bits(4)), bits(0));
  EXPECT_LT(8 * std::max(bits(1), bits(3)), bits(0));
}

INSTANTIATE_TEST_SUITE_P(Compression, RealVideo, testing::Values(0, 2, 3, 4, 5));

}  // namespace
}  // namespace jvt::test
