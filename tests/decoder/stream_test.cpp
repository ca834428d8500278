// Whole streams against their checksums.
#include <gmock/gmock.h>

#include "platform/processor.h"
#include "support/decoded_stream.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

// A sample may have no picture due or several, so the sum, not the number of samples, is what the
// checksums and the shown pictures are counted against.
size_t PicturesDue(std::span<const Sample> samples) {
  size_t due = 0;
  for (const Sample& sample : samples) due += sample.due.size();
  return due;
}

// Settings come by value, so the viewer set here stays local to the call. After the first wrong
// picture the rest are counted but no longer hashed: if picture 3 differs, it alone is reported,
// not all those predicted from it.
void ExpectChecksums(std::span<const Sample> samples, const Checksums& expected,
                     DecodeSettings settings) {
  size_t shown = 0;
  bool exact = true;
  settings.viewer = [&](const DecodedPicture& picture) {
    if (exact) {
      exact = shown < expected.pictures.size() && Md5(picture.planes) == expected.pictures[shown];
      EXPECT_TRUE(exact) << "picture " << shown << ", of sample " << picture.sampleId;
    }
    ++shown;
  };
  EXPECT_TRUE(DecodeSamples(samples, settings).Intact());
  EXPECT_EQ(shown, PicturesDue(samples));
}

using DecodableStream = testing::TestWithParam<std::string>;

TEST_P(DecodableStream, IsBitExactInEveryFormAndThreadCount) {
  JVT_REQUIRE_STREAM(GetParam());
  const Checksums expected = ReadChecksums(GetParam());
  std::vector<Sample> samples = SplitIntoSamples(ReadStream(GetParam()));
  // The count must be compared before the samples are shortened, since the checksums cover the
  // whole stream. Afterwards a shorter run is checked against the first of them.
  ASSERT_EQ(PicturesDue(samples), expected.pictures.size());
  ShortenUnderSanitizers(samples);

  for (const KernelForm form : {KernelForm::kPlain, KernelForm::kSse2}) {
    const ScopedKernelForm forced(form);
    for (const int threads : {1, 8}) {
      // A race needs threads, and does not depend on the form of the kernels.
      if (kThreadSanitizer && (threads == 1 || form == KernelForm::kPlain)) continue;
      // The trace asks UseSse2() rather than printing the loop's form, so a failure names the
      // kernels that were really in use.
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
