// Multi-pass work from end to end: the host, its storage, the compressor and the real encoder.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

#include "component/compression_driver.h"
#include "component/compressor/pass_storage.h"
#include "support/encoded_stream.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using enum Status;

constexpr int kFramesPerSec = kTimeScale / kFrameDuration;

// The index counts frames in the order of the samples. The status is not looked at: if the fetch
// sets nothing, the answer is empty, which a caller has to check where an item may be missing.
Owned<PnObject> StoredItem(const CompressionDriver& driver, int index, FrameItem item) {
  Owned<PnObject> data;
  Lumivex::HubMultiPassStorageFetch(driver.sequence.storage(), index, static_cast<int32_t>(item),
                                    Out(data));
  return data;
}

std::vector<uint8_t> ContentOf(const Owned<PnObject>& item) {
  const uint8_t* bytes = Lumivex::PnDataBytePtr(item.get());
  // Leaves out the 32-bit word that leads each item, so the item must exist and be at least four
  // bytes long.
  return {bytes + sizeof(uint32_t), bytes + Lumivex::PnDataLength(item.get())};
}

// What is wrong with the samples, or nothing. The stored metadata tells what the encoder made of
// each frame, so a stream that is read with another pass's parameter sets is found out.
std::string FindFault(const CompressionDriver& driver, const Clip& clip) {
  EncodedStream stream = {.deblocksB = false};
  // Skipped without samples, since AnnexB would report a failure if there were no description to
  // read. An empty clip can thus still be compared.
  if (!driver.samples.empty()) stream.parameterSets = driver.AnnexB();  // With all the samples.
  for (int i = 0; i < std::ssize(driver.samples); ++i) {
    if (driver.samples[i].dropped) return "a frame was dropped";
    FrameMetaData& meta = stream.pictures.emplace_back().meta;
    // The temporary vector lives until the end of the statement, so its data is valid for the
    // copy.
    std::memcpy(&meta, ContentOf(StoredItem(driver, i, FrameItem::kMetaData)).data(), sizeof meta);
    if (driver.samples[i].timing.displayTime != meta.displayTime) return "a sample is mistimed";
  }
  return FindRoundTripFault(stream, clip);
}

// Those that read the pictures: all but the counting pass and the output pass.
int CodingPasses(const CompressionDriver& driver) {
  // Relies on a run that went through to its output pass; after one that stopped early, the number
  // would be too low.
  return static_cast<int>(driver.passModes.size()) - 2;
}

double BitsPerSec(const CompressionDriver& driver) {
  size_t bytes = 0;
  for (const EmittedSample& sample : driver.samples) bytes += sample.bytes.size();
  // The mean over the clip: 250,000 bytes in 300 frames are 8 * 250,000 * 30 / 300 = 200,000 bits
  // per second. There must be at least one sample.
  return 8.0 * bytes * kFramesPerSec / driver.samples.size();
}

// A player that starts with a full buffer. Answers the fewest bits that it is ever left with.
double LowestBufferLevel(const CompressionDriver& driver, double channel_rate, double seconds) {
  // With 200,000 bit/s and 0.4 s the buffer holds 80,000 bits and gains 6,667 per frame. A first
  // sample of 10,000 bits leaves 70,000, and the level is back at 76,667 before the next one.
  const double size = channel_rate * seconds;
  double level = size, lowest = size;
  for (const EmittedSample& sample : driver.samples) {
    level -= 8.0 * sample.bytes.size();
    // The lowest level is noted before the refill, when the picture has just been taken out whole.
    // A negative answer means that the picture was not there in time; the level is not reset to 0,
    // so the debt carries on.
    lowest = std::min(lowest, level);
    level = std::min(level + channel_rate / kFramesPerSec, size);
  }
  return lowest;
}

using MultiPassSession = PlugInTest;

TEST_F(MultiPassSession, TenSecondsOfVideoEndWithinTheWindowOfTheRate) {
  constexpr char kStream[] = "field/foreman-cif-cabac-slices";
  if (kSanitized) GTEST_SKIP() << "too slow under the sanitizers";
  JVT_REQUIRE_STREAM(kStream);
  const Clip clip = DecodeClip(kStream, 10 * kFramesPerSec);
  for (const int rate : {200'000, 500'000, 1'000'000}) {
    CompressionDriver driver;
    driver.SetBitRate(rate);
    ASSERT_EQ(driver.RunMultiPass(clip), kOk);
    EXPECT_EQ(FindFault(driver, clip), "") << rate;
    // The window is measured from 1.05 times the rate. For 200,000 bit/s it runs from 168,000 to
    // 220,500.
    EXPECT_THAT(BitsPerSec(driver) / (1.05 * rate),
                testing::AllOf(testing::Gt(0.8), testing::Lt(1.05)));
  }
}

TEST_F(MultiPassSession, TenSecondsOfVideoFitTheBufferThatTheyOverrunOtherwise) {
  constexpr char kStream[] = "field/foreman-cif-cabac-slices";
  if (kSanitized) GTEST_SKIP() << "too slow under the sanitizers";
  JVT_REQUIRE_STREAM(kStream);
  const Clip clip = DecodeClip(kStream, 10 * kFramesPerSec);
  const struct {
    uint32_t rate, peak;
    float seconds;
    bool limited;
  } cases[] = {{300'000, 350'000, 0.2f, true},
               {800'000, 800'000, 0.15f, false},
               {800'000, 800'000, 0.15f, true}};
  // The last two cases differ only in whether the limit is set. The one without it must run the
  // buffer empty, which shows that the clip is hard enough for the limit to matter.
  for (const auto& c : cases) {
    CompressionDriver driver;
    driver.SetBitRate(c.rate);
    if (c.limited) driver.SetOption(option::kDataRateLimits, {c.peak / 8, c.seconds});
    ASSERT_EQ(driver.RunMultiPass(clip), kOk);
    EXPECT_EQ(FindFault(driver, clip), "") << c.rate;
    EXPECT_EQ(LowestBufferLevel(driver, c.peak, c.seconds) >= 0, c.limited) << c.rate;
  }
}

// The SPS states the size in units of 2^14 bits, the SEI the delay in ticks of 90 kHz.
TEST_F(MultiPassSession, TheStreamStatesTheBufferOfTheLimitsOrTheyAreRefused) {
  const Clip clip = MakeClip(Scene::kPan, 48, 32, 4);
  const struct {
    uint32_t peak;
    float seconds;
    Status status;
    // 186 s are 186 * 90,000 = 16,740,000 ticks. 37,200,000 bits make 2270 whole units and a part
    // of another; the SPS field holds the number less one, so 2270 there states 2271 units,
    // rounded up. The last case has 4,000,000,000 bits, beyond a signed 32-bit number.
    uint32_t delay, size;
  } cases[] = {{200'000, 186, kOk, 16'740'000, 200'000 * 186 / 16384},
               {200'000, 187, kParamErr},
               {2'000'000'000, 2, kOk, 180'000, 4'000'000'000 / 16384}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.peak << " bit/s, " << c.seconds << " s");
    CompressionDriver driver;
    driver.SetBitRate(100'000);
    driver.SetOption(option::kDataRateLimits, {c.peak / 8, c.seconds});
    ASSERT_EQ(driver.RunMultiPass(clip), c.status);
    if (c.status != kOk) {
      // Limits that are refused must not let out a single sample.
      EXPECT_TRUE(driver.samples.empty());
      continue;
    }
    EXPECT_EQ(FindFault(driver, clip), "");
    EXPECT_EQ(driver.Sps().vui.hrd.cpb_size_value_minus1[0], c.size);
    const std::optional<SeiBufferingPeriod> period = FirstBufferingPeriod(driver.AnnexB());
    ASSERT_TRUE(period.has_value());
    EXPECT_EQ(period->initial_cpb_removal_delay[0], c.delay);
  }
}

TEST_F(MultiPassSession, AnUnreachableRateEndsEarly) {
  const Clip clip = MakeClip(Scene::kObjects, 48, 32, 10);
  // The rates lie far below and far above what ten pictures of 48x32 can take. The search has to
  // give up within five coding passes and still leave a sound stream.
  for (const int rate : {80, 50'000'000}) {
    CompressionDriver driver;
    driver.SetBitRate(rate);
    ASSERT_EQ(driver.RunMultiPass(clip), kOk);
    EXPECT_EQ(FindFault(driver, clip), "") << rate;
    EXPECT_LE(CodingPasses(driver), 5) << rate;
  }
}

TEST_F(MultiPassSession, EveryFrameComesOutOnceAndOnlyInTheOutputPass) {
  const Clip whole = MakeClip(Scene::kCut, 32, 32, 13);
  for (const int frames : {0, 1, 2, 13}) {
    for (int b_frames = 0; b_frames <= 3; ++b_frames) {
      // Completions apply in every pass, and those past the end of a short clip never come up. 5
      // and 6 are neighbors, so frame 6 has to come out alone, with no later frame to refer to.
      for (const std::set<int>& completions : {std::set<int>{}, {0, 5, 6, 12}}) {
        SCOPED_TRACE(testing::PrintToString(std::tie(frames, b_frames, completions)));
        const Clip clip(whole.begin(), whole.begin() + frames);
        CompressionDriver driver;
        driver.SetBitRate(40'000);
        driver.SetBFrames(b_frames);
        // Done by hand here because RunMultiPass takes the size from the first frame, and the clip
        // may be empty.
        driver.SetOption(option::kMultiPass, 1);
        ASSERT_EQ(driver.Start(32, 32), kOk);
        // Runs before each pass, the output pass included, so any sample seen here has come out
        // too early.
        const auto expect_nothing = [&](uint32_t&) { EXPECT_TRUE(driver.samples.empty()); };
        ASSERT_EQ(
            driver.RunPasses(clip, {.completeAfter = completions, .beforePass = expect_nothing}),
            kOk);
        EXPECT_EQ(FindFault(driver, clip), "");
      }
    }
  }
}

TEST_F(MultiPassSession, OutputAskedForAfterAnyPassDecodesToWhatWasCoded) {
  const Clip clip = MakeClip(Scene::kObjects, 48, 32, 10);
  std::set<std::string> descriptions;
  // `last` is the number of coding passes to allow. The loop has no bound of its own; it ends once
  // the encoder is finished in fewer passes than allowed.
  for (int last = 1;; ++last) {
    CompressionDriver driver;
    driver.SetBitRate(30'000);
    driver.SetBFrames(2);
    const auto ask_early = [&](uint32_t& mode) {
      // passModes also counts the first, counting pass. With last = 1, its size is 1 before the
      // coding pass, which goes ahead unchanged, and 2 before the next, which is turned into the
      // output pass.
      if (std::ssize(driver.passModes) > last) mode |= kPassEmitsFrames;
    };
    ASSERT_EQ(driver.RunMultiPass(clip, {.beforePass = ask_early}), kOk);
    if (CodingPasses(driver) < last) break;
    EXPECT_EQ(FindFault(driver, clip), "") << last;
    std::vector<uint8_t> record;
    ASSERT_EQ(driver.sequence.ReadAvcC(record), kOk);
    descriptions.insert(Md5(record));
  }
  EXPECT_GE(descriptions.size(), 2u);  // The passes do differ in their initial QP.
}

TEST_F(MultiPassSession, ALevelRiseThatChangesAnOptionCodesEverythingAgain) {
  // Size and frame rate ask for level 1.3; the noise needs level 3, which infers direct vectors.
  constexpr int kDuration = kTimeScale / 120;
  const Clip clip = MakeClip(Scene::kNoise, 176, 144, 24);
  CompressionDriver driver;
  driver.SetOption(option::kExpectedFrameRate, 120 * kFixedOne);
  driver.SetOption(option::kQuality, 1023);
  const auto timing = [](int i) { return FrameTiming{i * kDuration, kDuration, kTimeScale}; };
  ASSERT_EQ(driver.RunMultiPass(clip, {.timing = timing}), kOk);
  // More than two coding passes are needed because pictures coded before the level rose used the
  // old option and cannot be kept. FindFault below would catch any that were mixed in.
  EXPECT_GT(CodingPasses(driver), 2);
  EXPECT_EQ(driver.Sps().level_idc, 30);
  EXPECT_TRUE(driver.Sps().direct_8x8_inference_flag);
  EXPECT_EQ(FindFault(driver, clip), "");
}

// Six groups of pictures, the fourth with a burst of noise.
class BurstSession : public PlugInTest {
 protected:
  static constexpr int kGroup = 15, kFrames = 6 * kGroup;
  static constexpr uint32_t kPeak = 200'000;
  static constexpr float kBufferSeconds = 0.4f;

  // Overwrites frames 45 to 54, so the fourth group ends with five calm frames. The clip is
  // already filled at this point, as member initializers run before the constructor's body.
  BurstSession() { std::ranges::copy(MakeClip(Scene::kNoise, 64, 48, 10), &clip_[3 * kGroup]); }

  // The average of 120,000 bit/s stays below kPeak, so only the burst puts the buffer under
  // strain. A peak of 0 sets a limit of 0 bytes, which the caller uses for a run without buffer
  // control.
  Status Run(CompressionDriver& driver, uint32_t peak, const CompressionPlan& plan = {}) const {
    driver.SetBitRate(120'000);
    driver.SetOption(option::kMaxKeyFrameInterval, kGroup);
    driver.SetOption(option::kDataRateLimits, {peak / 8, kBufferSeconds});
    return driver.RunMultiPass(clip_, plan);
  }

  Clip clip_ = MakeClip(Scene::kPan, 64, 48, kFrames);
};

TEST_F(BurstSession, BufferControlLeavesNoUnderflow) {
  for (const uint32_t peak : {0u, kPeak}) {
    CompressionDriver driver;
    ASSERT_EQ(Run(driver, peak), kOk);
    EXPECT_EQ(FindFault(driver, clip_), "");
    // Both runs are measured against kPeak, whatever limit they were given. The run without a
    // limit must underflow, or the other would prove nothing.
    EXPECT_EQ(LowestBufferLevel(driver, kPeak, kBufferSeconds) >= 0, peak != 0) << peak;
  }
}

TEST_F(BurstSession, TheCalmGroupsAreKeptAsTheyAre) {
  // For each pass, a letter for each picture: k if the pass left its stored item alone.
  std::vector<std::string> passes;
  // Holds the items seen after the previous pass. Since they are still owned, their memory cannot
  // be used again, and an equal pointer does mean the same object.
  std::vector<Owned<PnObject>> items(kFrames);
  CompressionDriver driver;
  const auto look_at_storage = [&](uint32_t&) {
    // The hook runs ahead of a pass and so looks at the work of the one before. Nothing has been
    // stored before the first, and passes[n] therefore describes pass n.
    if (driver.passModes.empty()) return;
    std::string& letters = passes.emplace_back();
    for (int i = 0; i < kFrames; ++i) {
      Owned<PnObject> item = StoredItem(driver, i, FrameItem::kBytes);
      // An item must exist to count as kept; two empty ones would compare equal.
      letters += item && item == items[i] ? 'k' : '.';
      items[i] = std::move(item);
    }
  };
  ASSERT_EQ(Run(driver, kPeak, {.beforePass = look_at_storage}), kOk);
  // After the last look only the output pass has run, so it must send the stored bytes unchanged.
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(driver.samples.at(i).bytes, ContentOf(items[i])) << i;
  // The first pass that left picture 0 alone.
  const auto keeping = std::ranges::find(passes, 'k', [](const auto& pass) { return pass[0]; });
  ASSERT_NE(keeping, passes.end());
  // The group before the burst may help to fill the buffer for it.
  EXPECT_THAT(*keeping, testing::MatchesRegex("k{30}(k{15}|[.]{15})[.]{15}k{30}"));

  // In that pass, the host wants a kept B picture before it has sent the anchor.
  CompressionDriver hurried;
  CompressionPlan plan;
  plan.beforePass = [&](uint32_t&) {
    // Before pass n the size of passModes is n, so this matches the pass found above; both runs
    // are set up alike. The plan is passed on by reference, so the change takes effect in the pass
    // about to begin.
    if (std::ssize(hurried.passModes) == keeping - passes.begin()) plan.completeAfter = {1};
  };
  ASSERT_EQ(Run(hurried, kPeak, plan), kOk);
  EXPECT_EQ(FindFault(hurried, clip_), "");
}

}  // namespace
}  // namespace jvt::test
