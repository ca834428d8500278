// Real streams, tampered with or faulty to begin with.
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "support/decoded_stream.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

using Units = std::vector<EscapedUnit>;

bool IsSliceUnit(const EscapedUnit& unit) { return IsSlice(NalUnitTypeOf(unit)); }

Units::iterator FirstSlice(Units& units) { return std::ranges::find_if(units, IsSliceUnit); }

// The search starts at a slice and the comparison lets only a longer slice take over, so the
// result is never another kind of unit. The list must contain a slice, because callers dereference
// the result.
Units::iterator LongestSlice(Units& units) {
  return std::max_element(FirstSlice(units), units.end(), [](const auto& a, const auto& b) {
    return IsSliceUnit(b) && a.size() < b.size();
  });
}

std::vector<std::string> Md5s(const DecodedStream& stream) {
  std::vector<std::string> sums;
  for (const DecodedPicture& picture : stream.pictures) sums.push_back(Md5(picture.planes));
  return sums;
}

TEST(Framing, AllFiveDecodeAlike) {
  const std::string name = "generated/tiny-cabac-1";
  const std::vector<Sample> samples = SplitIntoSamples(ReadStream(name));
  for (const Sample& sample : samples) {
    // A one-byte length field can describe at most 255 bytes, so a longer unit could not be framed
    // with kLength1.
    for (const EscapedUnit& unit : sample.units) ASSERT_LE(unit.size(), UINT8_MAX);
  }
  for (const NalFraming framing :
       {NalFraming::kStartCodes, NalFraming::kTaggedSlices, NalFraming::kLength1,
        NalFraming::kLength2, NalFraming::kLength4}) {
    EXPECT_EQ(Md5s(DecodeSamples(samples, {.framing = framing})), ReadChecksums(name).pictures)
        << static_cast<int>(framing);
  }
}

// The stream is played twice over in one decoder, and only the first time is it tampered with.
TEST(Damage, EndsAtTheNextIdrPicture) {
  // Static, so that the lambda without captures can use it, and with a fixed seed, so that each
  // run shuffles alike.
  static std::mt19937 random(1);
  // Slice order alone does no harm. A doubled slice counts as failed but leaves the picture exact,
  // a dropped one is concealed without a failure, and one cut to two thirds causes both.
  const struct {
    const char* name;
    void (*tamper)(Units& units);
    bool conceals, fails;
  } cases[] = {
      {"shuffled", [](Units& u) { std::shuffle(FirstSlice(u), u.end(), random); }, false, false},
      {"doubled", [](Units& u) { u.push_back(*LongestSlice(u)); }, false, true},
      {"dropped", [](Units& u) { u.erase(LongestSlice(u)); }, true, false},
      {"cut short", [](Units& u) { LongestSlice(u)->resize(LongestSlice(u)->size() * 2 / 3); },
       true, true},
  };
  for (const std::string name : {"generated/slices-cavlc-1", "generated/slices-cabac-2"}) {
    const std::vector<Sample> sound = SplitIntoSamples(ReadStream(name));
    const std::vector<std::string> exact = ReadChecksums(name).pictures;
    for (const auto& c : cases) {
      SCOPED_TRACE(name + ", " + c.name);
      std::vector<Sample> samples = sound;
      for (Sample& sample : samples) {
        // With at least two slices, dropping one still leaves the picture something to decode.
        if (std::ranges::count_if(sample.units, IsSliceUnit) > 1) c.tamper(sample.units);
      }
      samples.insert(samples.end(), sound.begin(), sound.end());
      // The second round has to continue in the running decoder, so its first sample must not
      // bring a setup again.
      samples[sound.size()].setup.reset();

      const DecodedStream decoded = DecodeSamples(samples, {.threadCount = 8});
      EXPECT_EQ(decoded.damage.concealedMbs > 0, c.conceals);
      EXPECT_EQ(decoded.damage.failedSlices > 0, c.fails);
      const std::vector<std::string> sums = Md5s(decoded);
      // Damage may change pictures but not how many come out.
      ASSERT_EQ(sums.size(), 2 * exact.size());
      // The first round matches the reference sums exactly when nothing was concealed; the second
      // round, checked next, has to match in each case.
      EXPECT_EQ(std::equal(exact.begin(), exact.end(), sums.begin()), !c.conceals);
      EXPECT_TRUE(std::equal(exact.begin(), exact.end(), sums.begin() + exact.size()));
      // Concealment must not depend on the order in which threads finish, so one thread gives the
      // same sums as eight.
      EXPECT_EQ(Md5s(DecodeSamples(samples, {.threadCount = 1})), sums);
    }
  }
}

using RefusedStream = testing::TestWithParam<std::string>;

TEST_P(RefusedStream, IsNotPassedOffAsDecoded) {
  JVT_REQUIRE_STREAM(GetParam());
  std::vector<Sample> samples = SplitIntoSamples(ReadStream(GetParam()));
  ShortenUnderSanitizers(samples);
  // Any outcome will do except a result that claims to be intact.
  EXPECT_FALSE(DecodeSamples(samples).Intact());
}

INSTANTIATE_TEST_SUITE_P(All, RefusedStream, testing::ValuesIn(StreamsIn({"refused"})),
                         StreamTestName);

using DamagedStream = testing::TestWithParam<std::string>;

// What comes out is open, but it may depend neither on timing nor on memory never written.
TEST_P(DamagedStream, DecodesAlikeOnOneThreadAndOnEight) {
  JVT_REQUIRE_STREAM(GetParam());
  std::vector<Sample> samples = SplitIntoSamples(ReadStream(GetParam()));
  // Here only the thread sanitizer shortens the stream; other builds decode it whole.
  if (kThreadSanitizer) ShortenUnderSanitizers(samples);
  const auto md5s = [&](int threads) {
    std::vector<std::string> sums;
    // The sums are gathered by the viewer as pictures arrive, so a difference in output order also
    // fails the comparison.
    const auto note = [&](const DecodedPicture& picture) { sums.push_back(Md5(picture.planes)); };
    DecodeSamples(samples, {.threadCount = threads, .viewer = note});
    return sums;
  };
  EXPECT_EQ(md5s(1), md5s(8));
}

INSTANTIATE_TEST_SUITE_P(All, DamagedStream, testing::ValuesIn(StreamsIn({"damaged"})),
                         StreamTestName);

}  // namespace
}  // namespace jvt::test
