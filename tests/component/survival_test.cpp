// Whole sessions under stress: faults at every point, many instances at once, and long runs.
#include <gmock/gmock.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <future>
#include <latch>
#include <optional>

#include "component/compression_driver.h"
#include "lumivex/decompression_sequence.h"
#include "support/allocation_watch.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using enum Status;
using Bytes = std::vector<uint8_t>;

// Takes the samples of a compressor through a decompressor. It goes on after a failure, and once it
// has played them it allocates nothing itself to play them again.
class Playback {
 public:
  Playback(const CompressionDriver& source, int width, int height)
      : samples_(source.samples),
        width_(width),
        height_(height),
        frames_(samples_.size()),
        pictures_(samples_.size(), Bytes(2 * width * height)) {
    EXPECT_EQ(source.sequence.ReadAvcC(avcc_), kOk);
  }

  // False if a request or a band told of a failure.
  bool Play() {
    for (Bytes& picture : pictures_) std::ranges::fill(picture, 0);
    DecompressionSequence sequence;
    if (sequence.Open(NewAvcDescription(kCodecTypeAvc1, width_, height_, avcc_)) != kOk)
      return false;
    bool sound = true;
    for (size_t i = 0; i < frames_.size(); ++i) {
      sound &= sequence.Begin(frames_[i], samples_[i].bytes) == kOk;
      sound &= sequence.Decode(frames_[i]) && !frames_[i].band.outcome.damaged;
    }
    for (size_t i = 0; i < frames_.size(); ++i) {
      sound &= sequence.Draw(frames_[i], pictures_[i].data(), 2 * width_);
      sound &= sequence.End(frames_[i]) == kOk;
    }
    return sound;
  }

  const std::vector<Bytes>& pictures() const { return pictures_; }

 private:
  std::vector<EmittedSample> samples_;
  int16_t width_, height_;
  Bytes avcc_;
  std::vector<SequenceFrame> frames_;
  std::vector<Bytes> pictures_;
};

// While it lives, encoders start few threads. Starting them would be most of a short session's
// time.
class OneProcessor {
 public:
  OneProcessor() {
    sched_getaffinity(0, sizeof allowed_, &allowed_);
    cpu_set_t one{};
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneProcessor() { sched_setaffinity(0, sizeof allowed_, &allowed_); }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  cpu_set_t allowed_{};
};

enum class Fault { kAllocation, kHostCall };

class EveryFault : public PlugInTest, public testing::WithParamInterface<Fault> {
 protected:
  // Runs `work`, of whose allocations or host calls number `n`, counted from 0, fails. Answers
  // whether it got that far.
  template <typename Work>
  static bool Strike(int n, const Work& work) {
    const bool by_host = GetParam() == Fault::kHostCall;
    const AllocationWatch watch(by_host ? AllocationWatch::kNever : n);
    Lumivex::HostFailCall(kAnyRoutine, by_host ? n + 1 : 0);
    work();
    return by_host ? !Lumivex::HostFailCall(kAnyRoutine, 0) : watch.HasFailedOne();
  }

  // Calls `attempt` with 0, 1, 2, ... for as long as its fault strikes. None may leave anything.
  template <typename Attempt>
  static void ForEachFault(const Attempt& attempt) {
    constexpr int kOutOfReach = 1 << 30;
    ASSERT_FALSE(attempt(kOutOfReach));  // Makes what is made once for good.
    const int64_t live_bytes = LiveBytes();
    int n = 0;
    for (; attempt(n); ++n) {
      ASSERT_FALSE(HasFailure()) << "fault " << n;
      ASSERT_EQ(Lumivex::HostCensus(), Census{}) << "fault " << n;
      ASSERT_EQ(LiveBytes(), live_bytes) << "fault " << n;
    }
    EXPECT_GT(n, 0);
    RecordProperty("faults", n);  // Each of which was survived.
  }

  // After a failure the client tries the same instance again, and then starts afresh with it.
  void EncodeUnderEachFault(bool multi_pass, ClientUsage usage) const {
    const OneProcessor few_threads;
    ForEachFault([&](int n) {
      CompressionDriver driver;
      driver.SetUsage(usage);
      driver.SetBitRate(100000);
      driver.passModes.reserve(100);
      const auto run = [&] {
        return multi_pass ? driver.RunMultiPass(clip_) : driver.RunSinglePass(clip_);
      };
      Status status = kOk;
      const bool struck = Strike(n, [&] { status = run(); });
      EXPECT_TRUE(status == kOk || struck);
      if (status != kOk) {
        if (driver.sequence.session() != nullptr) PressOn(driver);
        driver.samples.clear();
        EXPECT_EQ(run(), kOk);
      }
      // Where the request for passes could not be read, each pass is a single pass.
      if (driver.passModes.size() == 2) return struck;
      const Clip decoded = driver.Decode();
      EXPECT_EQ(decoded.size(), clip_.size());
      if (decoded.size() == clip_.size()) {
        EXPECT_GT(LumaPsnr(clip_, decoded), 25);
      }
      return struck;
    });
  }

  void PressOn(CompressionDriver& driver) const {
    driver.Encode(clip_[0], TimingOf(100));
    driver.sequence.Complete();
    driver.sequence.EndPass();
    driver.RunPasses(clip_);
  }

  const Clip clip_ = MakeClip(Scene::kPan, 16, 16, 3);
};

TEST_P(EveryFault, OfOpeningACompressorIsSurvived) {
  ForEachFault([](int n) {
    Status status = kOk;
    const bool struck = Strike(n, [&] { status = CompressionSequence().Open(); });
    EXPECT_TRUE(status == kOk || struck);
    return struck;
  });
}

TEST_P(EveryFault, OfASinglePassIsSurvived) {
  EncodeUnderEachFault(false, ClientUsage::kDefaultSinglePass);
}

TEST_P(EveryFault, OfAConferenceIsSurvived) { EncodeUnderEachFault(false, ClientUsage::kPalaver); }

TEST_P(EveryFault, OfMultiplePassesIsSurvived) {
  EncodeUnderEachFault(true, ClientUsage::kDefaultSinglePass);
}

TEST_P(EveryFault, OfADecodeIsSurvived) {
  std::optional<Playback> playback;
  {
    CompressionDriver source;
    ASSERT_EQ(source.RunSinglePass(MakeClip(Scene::kObjects, 32, 64, 5)), kOk);
    playback.emplace(source, 32, 64);
  }
  ASSERT_TRUE(playback->Play());
  const std::vector<Bytes> expected = playback->pictures();
  ForEachFault([&](int n) {
    bool sound = false;
    const bool struck = Strike(n, [&] { sound = playback->Play(); });
    EXPECT_TRUE(sound ? playback->pictures() == expected : struck);
    return struck;
  });
}

INSTANTIATE_TEST_SUITE_P(, EveryFault, testing::Values(Fault::kAllocation, Fault::kHostCall),
                         [](const testing::TestParamInfo<Fault>& fault) {
                           return fault.param == Fault::kAllocation ? "allocation" : "host_call";
                         });

using Survival = PlugInTest;

// The stream, then its pictures. Conferencing is left out: under its limit on the size of a frame
// the slices share one count of bits, so its bytes depend on their timing.
std::vector<Bytes> RoundTrip(int variant) {
  using enum ClientUsage;
  const int width = 48 + 16 * (variant % 3), height = 64;
  const Clip clip = MakeClip(variant % 2 ? Scene::kCut : Scene::kPan, width, height, 6);
  CompressionDriver driver;
  driver.SetUsage(
      std::array{kDefaultSinglePass, kAirstage, kCapture, kDefaultSinglePass}[variant % 4]);
  driver.SetBitRate(variant < 4 ? 0 : 150000);
  EXPECT_EQ(variant % 4 == 3 ? driver.RunMultiPass(clip) : driver.RunSinglePass(clip), kOk);
  Playback playback(driver, width, height);
  EXPECT_TRUE(playback.Play());
  std::vector<Bytes> results = playback.pictures();
  results.insert(results.begin(), driver.AnnexB());
  return results;
}

// The crowd comes first, so that it also meets whatever is set up on first use.
TEST_F(Survival, EightSessionsAtOnceGiveTheSameBytesAsAlone) {
  constexpr int kSessions = 8;
  std::latch start(kSessions);
  std::vector<std::future<std::vector<Bytes>>> crowd;
  for (int i = 0; i < kSessions; ++i) {
    crowd.push_back(std::async(std::launch::async, [&start, i] {
      start.arrive_and_wait();
      return RoundTrip(i);
    }));
  }
  for (const auto& session : crowd) session.wait();
  for (int i = 0; i < kSessions; ++i) EXPECT_TRUE(crowd[i].get() == RoundTrip(i)) << i;
}

// Decodes a compressor's samples as they come, and compares each picture with its source.
class Viewer {
 public:
  explicit Viewer(const Clip& loop) : loop_(loop), pixels_(2 * loop[0].Luma().size()) {}

  void Take(CompressionDriver& source) {
    for (const EmittedSample& sample : source.samples) {
      if (sequence_.instance() == nullptr) Open(source);
      SequenceFrame& frame = waiting_.emplace_back();
      ASSERT_EQ(sequence_.Begin(frame, sample.bytes), kOk);
      ASSERT_TRUE(sequence_.Decode(frame) && !frame.band.outcome.damaged) << shown_;
      if (waiting_.size() > kMaxNonReferenceFrames) Show();
    }
    source.samples.clear();
  }

  int Finish() {
    while (!waiting_.empty()) Show();
    return shown_;
  }

 private:
  void Open(const CompressionDriver& source) {
    Bytes avcc;
    ASSERT_EQ(source.sequence.ReadAvcC(avcc), kOk);
    ASSERT_EQ(
        sequence_.Open(NewAvcDescription(kCodecTypeAvc1, loop_[0].width, loop_[0].height, avcc)),
        kOk);
  }

  void Show() {
    EXPECT_TRUE(sequence_.Draw(waiting_.front(), pixels_.data(), 2 * loop_[0].width));
    sequence_.End(waiting_.front());
    waiting_.pop_front();
    const auto nearest = std::ranges::min_element(loop_, {}, [&](const DecodedPicture& source) {
      int distance = 0;
      for (size_t i = 0; const int luma : source.Luma())
        distance += std::abs(luma - pixels_[2 * i++ + 1]);
      return distance;
    });
    EXPECT_EQ(nearest - loop_.begin(), shown_ % std::ssize(loop_)) << shown_;
    ++shown_;
  }

  const Clip& loop_;
  DecompressionSequence sequence_;
  std::deque<SequenceFrame> waiting_;
  Bytes pixels_;
  int shown_ = 0;
};

class LongRun : public PlugInTest, public testing::WithParamInterface<ClientUsage> {};

// JVT_LONG_RUN_FRAMES=100000 makes a test of endurance of it.
TEST_P(LongRun, WrapsItsCountersInFlatMemory) {
  const char* setting = std::getenv("JVT_LONG_RUN_FRAMES");
  const int frames = setting != nullptr ? std::atoi(setting) : 600;
  constexpr int32_t kDuration = 1 << 24;  // 32 bits of time last for 256 frames.
  const Clip loop = MakeClip(Scene::kPan, 32, 16, 7);
  CompressionDriver driver;
  driver.SetUsage(GetParam());
  driver.SetBitRate(100000);
  driver.SetOption(option::kMaxKeyFrameInterval, frames);
  ASSERT_EQ(driver.Start(32, 16), kOk);

  Viewer viewer(loop);
  int64_t peak_bytes[2] = {};  // In each half of the run.
  for (int i = 0; i < frames && !HasFailure(); ++i) {
    const FrameTiming timing = {int64_t{i} * kDuration, kDuration, 30 * kDuration};
    ASSERT_EQ(driver.Encode(loop[i % loop.size()], timing), kOk) << i;
    viewer.Take(driver);
    int64_t& peak = peak_bytes[2 * i / frames];
    peak = std::max(peak, LiveBytes());
  }
  ASSERT_EQ(driver.sequence.Complete(), kOk);
  viewer.Take(driver);
  EXPECT_EQ(viewer.Finish(), frames);
  RecordProperty("peak_bytes", testing::PrintToString(peak_bytes));
  constexpr int64_t kSlack = 4096;  // Samples differ in size, and so do the buffers that hold them.
  EXPECT_LE(peak_bytes[1], peak_bytes[0] + kSlack);
}

INSTANTIATE_TEST_SUITE_P(, LongRun,
                         testing::Values(ClientUsage::kDefaultSinglePass, ClientUsage::kPalaver,
                                         ClientUsage::kAirstage, ClientUsage::kCapture));

}  // namespace
}  // namespace jvt::test
