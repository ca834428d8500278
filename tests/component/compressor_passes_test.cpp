// The compressor's requests round each pass, and its use of the host's storage.
#include <gmock/gmock.h>

#include "component/compression_driver.h"
#include "component/compressor/passes.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using enum Status;
using testing::ElementsAre;

constexpr uint32_t kOutputMode = 11;

class CompressorPasses : public PlugInTest {
 protected:
  // Runs every pass before the output pass.
  void Analyse(const CompressionPlan& plan = {}) {
    driver_.SetOption(option::kMultiPass, 1);
    driver_.SetBFrames(2);
    ASSERT_EQ(driver_.Start(64, 48), kOk);
    // NextPass replaces mode with the next one to run, and the loop stops when that is
    // kOutputMode, leaving the output pass for the test to run whole, in part or with other
    // storage.
    for (uint32_t mode = 0; driver_.sequence.NextPass(mode) == kOk && mode != kOutputMode;) {
      ASSERT_EQ(driver_.RunPass(clip_, mode, plan), kOk);
    }
    ASSERT_THAT(driver_.samples, testing::IsEmpty());
  }

  // Puts an item in place of the one stored under the same key and type. Its first four bytes
  // state a length in the host's byte order, independent of the real size, so that the two can
  // disagree.
  void StoreItem(int key, int type, uint32_t claimed_length, size_t size) {
    const Owned<PnObject> data(Lumivex::PnDataCreateMutable(nullptr, 0));
    Lumivex::PnDataSetLength(data.get(), size);
    Lumivex::PnDataReplaceBytes(data.get(), {0, 4}, &claimed_length, 4);
    Lumivex::HubMultiPassStorageStore(driver_.sequence.storage(), key, type, data.get());
  }

  Status Ask(const ComponentParameters& request) {
    return Send(driver_.sequence.instance(), request);
  }

  const Clip clip_ = MakeClip(Scene::kPan, 64, 48, 7);
  CompressionDriver driver_;
};

TEST_F(CompressorPasses, ModesLeadFromCountingToOutput) {
  driver_.SetOption(option::kFrameCount, 99);  // Not to be believed.
  ASSERT_EQ(driver_.RunMultiPass(clip_), kOk);
  EXPECT_THAT(driver_.passModes, ElementsAre(22, 28, 12, 11));
  EXPECT_GT(LumaPsnr(clip_, driver_.Decode()), 30);
}

TEST_F(CompressorPasses, EmptyClipIsCountedOnce) {
  driver_.SetOption(option::kMultiPass, 1);
  ASSERT_EQ(driver_.Start(64, 48), kOk);
  ASSERT_EQ(driver_.RunPasses({}, {.beforePass =
                                       [&](uint32_t& mode) {
                                         // Bounds the loop: once more than five passes have run,
                                         // the output pass is forced, so a count that keeps
                                         // repeating shows as a failed expectation and not as a
                                         // hang.
                                         if (driver_.passModes.size() > 5) mode = kOutputMode;
                                       }}),
            kOk);
  EXPECT_THAT(driver_.passModes, testing::Contains(22).Times(1));
}

TEST_F(CompressorPasses, SinglePassMayBeRunAsAPass) {
  ASSERT_EQ(driver_.Start(64, 48), kOk);
  ASSERT_EQ(driver_.RunPass(clip_, kPassEmitsFrames), kOk);
  EXPECT_EQ(driver_.Types(), "KBPBPBP");
  uint32_t mode = 0;
  EXPECT_EQ(driver_.sequence.NextPass(mode), kOk);
  EXPECT_EQ(mode, 13u);
}

TEST_F(CompressorPasses, OutputWaitsForTheFrameOfEachStoredPicture) {
  Analyse();
  ASSERT_EQ(driver_.sequence.BeginPass(kOutputMode), kOk);
  std::vector<size_t> counts;
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(driver_.sequence.Encode(nullptr, TimingOf(i)), kOk);
    if (i == 4) {
      ASSERT_EQ(driver_.sequence.Complete(), kOk);
    }
    counts.push_back(driver_.samples.size());
  }
  EXPECT_EQ(driver_.sequence.Encode(nullptr, TimingOf(7)), kParamErr);
  // Complete, called at frame 4, brings the total to four: the K, the P of frame 3 and the Bs of
  // frames 1 and 2. Frame 4 is a B that needs the P of frame 6, so it cannot follow yet; EndPass
  // brings out the rest.
  EXPECT_THAT(counts, ElementsAre(0, 0, 1, 2, 4, 4, 5));
  ASSERT_EQ(driver_.sequence.EndPass(), kOk);
  EXPECT_EQ(driver_.Types(), "KBBPBBP");
}

TEST_F(CompressorPasses, OutputPassThatLacksFramesFails) {
  Analyse();
  // With five frames of seven, frame 4 would be a B that leans on the P of frame 6, which does not
  // come, so its place shows as a dash.
  EXPECT_EQ(driver_.RunPass({clip_.begin(), clip_.begin() + 5}, kOutputMode), Status{-1});
  EXPECT_EQ(driver_.Types(), "KBBP-");
}

TEST_F(CompressorPasses, DamagedOrMissingItemsAreErrors) {
  Analyse();
  // The items of type 1 agree with themselves, 80 + 4 = 84 and 88 + 4 = 92, and are refused all
  // the same. Those of type 0 are a byte short of 100 + 4, far longer than claimed, empty, and too
  // short for the length itself.
  const struct {
    int type;
    uint32_t claimedLength;
    size_t size;
  } cases[] = {{1, 80, 84},           {1, 88, 92}, {0, 100, 103},
               {0, 1 << 20, 2 << 20}, {0, 0, 4},   {0, 0, 3}};
  for (const auto& c : cases) {
    Owned<PnObject> sound;
    // The sound item is kept and put back after each case, so that a failure has one cause and the
    // last pass of the test finds its storage whole.
    ASSERT_EQ(Lumivex::HubMultiPassStorageFetch(driver_.sequence.storage(), 0, c.type, Out(sound)),
              kOk);
    StoreItem(0, c.type, c.claimedLength, c.size);
    EXPECT_EQ(driver_.RunPass(clip_, kOutputMode), Status{-8969}) << c.size;
    Lumivex::HubMultiPassStorageStore(driver_.sequence.storage(), 0, c.type, sound.get());
  }

  // A null storage is refused when the pass begins, but an empty one is accepted there and fails
  // only at the end of the pass, with kNotFound.
  const Owned<MultiPassStorage> empty(Lumivex::HubMultiPassStorageNew());
  EXPECT_EQ(Ask(request::kBeginPass(kOutputMode, 0, nullptr)), kParamErr);
  ASSERT_EQ(Ask(request::kBeginPass(kOutputMode, 0, empty.get())), kOk);
  EXPECT_EQ(driver_.sequence.EndPass(), kNotFound);
  EXPECT_THAT(driver_.samples, testing::IsEmpty());

  ASSERT_EQ(driver_.RunPass(clip_, kOutputMode), kOk);
  EXPECT_EQ(driver_.Decode().size(), clip_.size());
}

TEST(ProgressRatio, IsTheShareOfTheNextPass) {
  EXPECT_FLOAT_EQ(ComputeProgressRatio({1, 1, 1, 1}), 0.3 / 1.4);
  EXPECT_FLOAT_EQ(ComputeProgressRatio({0, 0, 2, 1}), 0.6 / 1.4);
  EXPECT_EQ(ComputeProgressRatio({0, 0, 0, 0}), 1);
}

}  // namespace
}  // namespace jvt::test
