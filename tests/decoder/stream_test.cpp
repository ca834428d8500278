// Whole streams against their checksums.
#include <gmock/gmock.h>

#include "platform/processor.h"
#include "support/decoded_stream.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

// The sanitizers slow decoding about twentyfold, so under them only the start of a stream is run.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kMacroblockBudget = 8000;
#else
constexpr size_t kMacroblockBudget = SIZE_MAX;
#endif

void ExpectChecksums(std::span<const Sample> samples, const Checksums& expected,
                     DecodeSettings settings) {
  size_t shown = 0, due = 0;
  for (const Sample& sample : samples) due += sample.due.size();
  bool exact = true;
  settings.viewer = [&](const DecodedPicture& picture) {
    if (exact) {
      exact = shown < expected.pictures.size() && Md5(picture.planes) == expected.pictures[shown];
      EXPECT_TRUE(exact) << "picture " << shown << ", of sample " << picture.sampleId;
    }
    ++shown;
  };
  EXPECT_TRUE(DecodeSamples(samples, settings).Intact());
  EXPECT_EQ(shown, due);
}

using DecodableStream = testing::TestWithParam<std::string>;

TEST_P(DecodableStream, IsBitExactInEveryFormAndThreadCount) {
  JVT_REQUIRE_STREAM(GetParam());
  const Checksums expected = ReadChecksums(GetParam());
  std::vector<Sample> samples = SplitIntoSamples(ReadStream(GetParam()));
  ASSERT_EQ(std::ranges::count_if(samples, [](const Sample& s) { return s.picture.has_value(); }),
            expected.pictures.size());
  const size_t affordable = kMacroblockBudget / samples[0].picture->sps.PicSizeInMbs();
  samples.resize(std::min(samples.size(), std::max<size_t>(affordable, 3)));

  for (const KernelForm form : {KernelForm::kPlain, KernelForm::kSse2}) {
    const ScopedKernelForm forced(form);
    for (const int threads : {1, 8}) {
      SCOPED_TRACE(testing::Message()
                   << (UseSse2() ? "SSE2, " : "plain, ") << threads << " threads");
      ExpectChecksums(samples, expected, {.threadCount = threads});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, DecodableStream, testing::ValuesIn(DecodableStreams()),
                         StreamTestName);

}  // namespace
}  // namespace jvt::test
