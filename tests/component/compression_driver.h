// Runs clips through the plug-in's compressor as a client of the host does, and keeps the samples.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "component/compressor/client_interface.h"
#include "lumivex/compression_sequence.h"
#include "support/clips.h"
#include "support/plug_in_test.h"

namespace jvt::test {

struct EmittedSample {
  bool dropped;
  lumivex::FrameTiming timing;
  std::vector<uint8_t> bytes;
  uint32_t flags;
  char type;
};

// 30 frames per second.
inline constexpr int kFrameDuration = 20, kTimeScale = 600;
constexpr lumivex::FrameTiming TimingOf(int frame) {
  return {int64_t{frame} * kFrameDuration, kFrameDuration, kTimeScale};
}

struct CompressionPlan {
  std::function<lumivex::FrameTiming(int frame)> timing = TimingOf;
  std::set<int> forceKey;       // Frames.
  std::set<int> completeAfter;  // Frames, in every pass.
  // Sees, and may change, the mode flags of each pass before it begins.
  std::function<void(uint32_t& mode)> beforePass;
};

// The plug-in must be loaded (PlugInTest). Steps that answer nothing are expected to succeed.
class CompressionDriver {
 public:
  // Opens a compressor, with 30 frames per second and quality 767 as its session options.
  CompressionDriver();
  CompressionDriver(const CompressionDriver&) = delete;
  CompressionDriver& operator=(const CompressionDriver&) = delete;

  template <typename Value>
  void SetOption(lumivex::SessionOption<Value> option, const std::type_identity_t<Value>& value) {
    EXPECT_EQ(sequence.SetOption(option, value), lumivex::Status::kOk);
  }
  void SetProperty(Code id, uint32_t value);
  void SetUsage(ClientUsage usage) { SetProperty(kClientUsageId, static_cast<uint32_t>(usage)); }
  void SetBitRate(uint32_t bits_per_second);
  void SetBFrames(int count);
  lumivex::Owned<lumivex::FrameOptions> NewFrameOptions() const;

  lumivex::Status Start(int width, int height);
  lumivex::Status Encode(const DecodedPicture& picture, lumivex::FrameTiming timing,
                         lumivex::FrameOptions* options = nullptr);

  // Each starts a session and takes the whole clip, which is not empty, through it.
  lumivex::Status RunSinglePass(const Clip& clip, const CompressionPlan& plan = {});
  lumivex::Status RunMultiPass(const Clip& clip, const CompressionPlan& plan = {});

  // The parts of RunMultiPass: all passes of a session that has started, and one of them.
  lumivex::Status RunPasses(const Clip& clip, const CompressionPlan& plan = {});
  lumivex::Status RunPass(const Clip& clip, uint32_t mode, const CompressionPlan& plan = {});

  // The samples behind the parameter sets of the description as it is now.
  std::vector<uint8_t> AnnexB() const;
  // The pictures in display order; the stream is expected to be intact.
  Clip Decode() const;
  SeqParamSet Sps() const;
  // A letter for each frame by its time: K for a sync sample, else I, P or B; - if it was dropped.
  std::string Types() const;

  std::vector<EmittedSample> samples;                 // As they came.
  std::vector<uint32_t> passModes;                    // Of the passes that were begun.
  lumivex::Status sinkAnswer = lumivex::Status::kOk;  // A sample that is refused is not kept.
  lumivex::CompressionSequence sequence;

 private:
  lumivex::Status SendFrames(const Clip& clip, bool with_pixels, const CompressionPlan& plan);
};

}  // namespace jvt::test
