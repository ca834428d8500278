// What the decoder allocates, and what it does when it cannot.
#include <gmock/gmock.h>

#include "support/allocation_watch.h"
#include "support/decoded_stream.h"
#include "support/streams.h"

namespace jvt::test {
namespace {

// Plays a stream without allocating anything itself, so that all that is counted is the decoder's.
class QuietPlayer {
 public:
  explicit QuietPlayer(std::string_view name) : samples_(SplitIntoSamples(ReadStream(name))) {
    sps_ = Unescaped(samples_[0].setup->sps);
    pps_ = Unescaped(samples_[0].setup->pps);
    // This framing is the one that a push leaves as it is.
    for (const Sample& sample : samples_) framed_.push_back(FrameSample(sample.units, kFraming));
  }

  Result Open(int threads) {
    return JVTLibDecoOpen(sps_, pps_, threads,
                          kDecoOptionReportRefreshed | kDecoOptionReportSkipped, decoder_);
  }
  void Close() { decoder_.reset(); }
  DecodeDamage Damage() const { return DamageSoFar(*decoder_); }

  // Goes on to the end whatever happens, and returns the last failure.
  Result Play() {
    Result outcome = Result::kOk;
    for (size_t i = 0; i < samples_.size(); ++i) {
      const Result pushed = JVTLibDecoPushSample(*decoder_, samples_[i].id, kFraming, framed_[i]);
      if (Failed(pushed)) outcome = pushed;
      for (const DuePicture& due : samples_[i].due) {
        JVTLibDecoGetPicture(*decoder_, due.sampleId, false, nullptr, nullptr);
      }
    }
    return outcome;
  }

 private:
  static constexpr NalFraming kFraming = NalFraming::kTaggedSlices;

  std::vector<Sample> samples_;
  std::vector<uint8_t> sps_, pps_;
  std::vector<std::vector<uint8_t>> framed_;
  InstanceDecoPtr decoder_;
};

TEST(DecoderMemory, NothingIsAllocatedOnceAStreamIsUnderWay) {
  for (const char* name : {"generated/slices-cabac-1", "generated/marking-cavlc-1",
                           "generated/gaps-cavlc-1", "generated/weighted-cabac-1"}) {
    QuietPlayer player(name);
    ASSERT_EQ(player.Open(4), Result::kOk);
    // Twice, since the second start finds pictures of the first time still held.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(player.Play(), Result::kOk);
    const AllocationWatch watch;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(player.Play(), Result::kOk);
    EXPECT_EQ(watch.Count(), 0) << name;
    EXPECT_FALSE(player.Damage().Any()) << name;
  }
}

TEST(DecoderMemory, EveryFailedAllocationIsReportedSurvivedAndLeaksNothing) {
  QuietPlayer player("generated/tiny-cabac-2");
  bool failed_one = true;
  for (int failing = 0; failed_one; ++failing) {
    const int64_t bytes_before = LiveBytes();
    Result result;
    {
      const AllocationWatch watch(failing);
      const Result opened = player.Open(2);
      result = Failed(opened) ? opened : player.Play();
      failed_one = watch.HasFailedOne();
      if (!Failed(opened)) {
        const int64_t failed_before = player.Damage().failedSlices;
        EXPECT_EQ(player.Play(), Result::kOk);
        EXPECT_EQ(player.Damage().failedSlices, failed_before);
      }
    }
    player.Close();
    ASSERT_EQ(LiveBytes(), bytes_before) << failing;
    ASSERT_EQ(result, failed_one ? Result::kOutOfMemory : Result::kOk) << failing;
  }
}

}  // namespace
}  // namespace jvt::test
