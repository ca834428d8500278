// The decompressor under a host that describes the stream wrongly and sends bands in any order.
//
// The input is an Annex B stream, so that any stream is a seed. Read from its end, the same bytes
// say how the description is spoilt and what the host does with each sample.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "component/avc_config.h"
#include "component/decompressor/properties.h"
#include "component/frame_options.h"
#include "hosted_run.h"
#include "lumivex/decompression_sequence.h"
#include "require.h"
#include "stream_input.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using Bytes = std::vector<uint8_t>;

// Seven records in eight pass unchanged; each change has a one in eight chance of another after
// it. A cut at 0 empties the record, and the loop stops there because no position is left to draw.
Bytes Spoilt(Bytes record, Script& script) {
  while (!record.empty() && script.OneIn(8)) {
    const size_t at = script.Draw(static_cast<int>(record.size()));
    if (script.OneIn(4)) {
      record.resize(at);
    } else {
      record[at] = script.ConsumeIntegral<uint8_t>();
    }
  }
  return record;
}

Owned<ImageDescription> Describe(Code codec_type, const Bytes& record, Script& script) {
  // Sixteen is the usual side; the others disagree with most streams or are no valid size at all.
  const auto side = [&] { return script.From<int16_t>({16, 16, 16, 176, 1, 0, -16, INT16_MAX}); };
  const int16_t width = side(), height = side();
  // Now and then a description that carries no record.
  if (script.OneIn(64)) {
    return Owned<ImageDescription>(Lumivex::HubImageDescNew(codec_type, width, height));
  }
  auto description = NewAvcDescription(codec_type, width, height, record);
  if (script.OneIn(4)) {
    const ColorParameters colors = {kColorParametersId, 1, script.From<uint16_t>({1, 2}), 1};
    // The size may be given as 4, which cuts the colour parameters off after their first field or
    // so the host claims.
    Lumivex::HubImageDescPropertySet(description.get(), kImageDescriptionClass, kColorParametersId,
                                     script.From<uint32_t>({sizeof colors, 4}), &colors);
  }
  return description;
}

// Holds one open sequence and a ring of frames, and feeds it samples with steps left out, repeated
// or out of turn. What Meddle changes in the shared request is seen by the calls that follow it,
// until Play puts back the description and the schedule.
class Player {
 public:
  Player(Script& script, const Bytes& record) : script_(script), record_(record) {}

  // Answers how many macroblocks a picture has; 0 if the description is refused.
  int Open(Code codec_type) {
    if (sequence_.Open(Describe(codec_type, record_, script_)) != Status::kOk) return 0;
    // Kept so that the request can be pointed back here after ChangeDescription.
    opened_with_ = request().description;
    Lumivex::HubFrameOptionsNew(sequence_.instance(), Out(options_));
    // A macroblock covers 256 pixels: 176 by 144 gives 99.
    return request().decodedWidth * request().decodedHeight / 256;
  }

  void Play(const Bytes& sample) {
    while (script_.OneIn(6)) Meddle();
    // The fifth sample takes the first slot again, even if the band there was never ended.
    SequenceFrame& frame = frames_[next_frame_++ % frames_.size()];
    sequence_.Begin(frame, sample);
    // A changed description and a drain schedule last through Begin only; from here on the band
    // has the usual ones.
    request().description = opened_with_;
    request().schedule = nullptr;
    // Each step is left out one time in four, so a frame may be drawn undecoded or never ended.
    // About 42 samples in 100 get all three.
    if (!script_.OneIn(4)) sequence_.Decode(frame);
    if (!script_.OneIn(4)) Draw(frame);
    if (!script_.OneIn(4)) sequence_.End(frame);
  }

 private:
  DecompressionRequest& request() { return sequence_.request(); }
  Status Ask(const ComponentParameters& what) { return Send(sequence_.instance(), what); }

  // The destination is exactly as large as preflight said, so that any overrun shows.
  void Draw(SequenceFrame& frame) {
    const int rows = request().decodedHeight, width = 2 * request().decodedWidth;
    const int row_bytes = width + script_.From({0, 0, 0, 0, 16, 3, -1});
    // The last row has no padding after it. For 16 by 16 pixels a row takes 32 bytes; with rows 31
    // apart the buffer has 15 * 31 + 32 = 497.
    Bytes pixels((rows - 1) * row_bytes + width);
    const bool bottom_up = script_.OneIn(8);
    const bool drawn = bottom_up
                           ? sequence_.Draw(frame, &pixels[(rows - 1) * row_bytes], -row_bytes)
                           : sequence_.Draw(frame, pixels.data(), row_bytes);
    Require(!drawn || row_bytes >= width, "a picture is drawn into rows that are too short");
  }

  void Meddle() {
    // Static because the request keeps its address after this method returns.
    static constexpr BandSchedule kDrain = {BandSchedule::kDrain};
    SequenceFrame& frame = frames_[script_.Draw(kFramesInFlight)];
    // clang-format off
    switch (script_.Draw(10)) {
      case 0: return Draw(frame);
      case 1: sequence_.Decode(frame); return;
      case 2: sequence_.End(frame); return;
      case 3: request().schedule = &kDrain; return;
      case 4: request().frameId = script_.From<uint32_t>({0, UINT32_MAX, request().frameId - 1}); return;
      case 5: return ChangeGamma();
      case 6: return SetFrameOption();
      case 7: return ChangeDescription();
      case 8: return AskAboutRecord();
      // Left armed on purpose, so that it can strike in a later step of the band. The destructor
      // of HostedRun disarms it.
      default: Lumivex::HostFailCall(kAnyRoutine, 1 + script_.Draw(8));
    }
    // clang-format on
  }

  void ChangeGamma() {
    const auto gamma = [&] {
      return script_.From<Fixed>({kGamma22, kFixedOne, 1, 0, -kFixedOne, INT32_MAX, INT32_MIN});
    };
    const Fixed source = gamma(), destination = gamma();
    bool corrects = false;
    Ask(request::kGammaRatio(source, destination, &corrects));
    // One time in four the flags are cleared instead, so the new ratio comes without its notice.
    request().flags = script_.OneIn(4) ? 0 : DecompressionRequest::kNewGamma;
  }

  void SetFrameOption() {
    const Code id = script_.From({kDecoUsageId, kRefreshedSlicesId, kSkippedSlicesId});
    const Bytes value = {script_.From<uint8_t>({1, 1, 0, 2}), 0, 0, 0};
    // The value always has four bytes behind it; only the size that is told varies.
    Lumivex::HubFrameOptionsSetProperty(options_.get(), kH264PropertyClass, id,
                                        script_.From({4, 4, 1, 0}), value.data());
    request().frameOptions = options_.get();
  }

  // For the next band only. The first band decides the picture size, so it gets the description
  // that preflight saw; and so does each until one has been begun.
  void ChangeDescription() {
    const auto was_begun = [](const SequenceFrame& frame) { return frame.band.outcome.decoded; };
    if (std::ranges::none_of(frames_, was_begun)) return;
    // Frees the previous substitute, which the request may still point to, so the request is set
    // again at once. If no description can be made, it goes back to the one from the opening.
    other_ =
        Describe(script_.From({kCodecTypeAvc1, kCodecTypeH264}), Spoilt(record_, script_), script_);
    request().description = other_ ? other_.get() : opened_with_;
  }

  // The value goes in as the record's address, and its size as the record's.
  void AskAboutRecord() {
    const Bytes record = Spoilt(record_, script_);
    const uint8_t* address = record.data();
    // Large enough for the address that goes in and for the colour parameters that may come out.
    Bytes value(std::max(sizeof address, sizeof(ColorParameters)));
    std::memcpy(value.data(), &address, sizeof address);
    const Code id = script_.From({FourCC("wdth"), FourCC("pxar"), kColorParametersId});
    Ask(request::kGetProperty(kH264PropertyClass, id, record.size(), value.data(), nullptr));
  }

  static constexpr int kFramesInFlight = 4;

  Script& script_;
  const Bytes& record_;
  DecompressionSequence sequence_;
  // Not owned here, unlike `other_`.
  ImageDescription* opened_with_ = nullptr;
  Owned<ImageDescription> other_;
  Owned<FrameOptions> options_;
  std::array<SequenceFrame, kFramesInFlight> frames_;
  size_t next_frame_ = 0;
};

void Decompress(std::span<const uint8_t> stream) {
  Script script(stream.data(), stream.size());
  // Declared ahead of the player, so the census is taken after the player has let go of the
  // sequence and its frames.
  const HostedRun run(script.OneIn(8) ? 3 : 1);
  const NalFraming lengths =
      script.From({NalFraming::kLength4, NalFraming::kLength2, NalFraming::kLength1});
  const bool start_codes = script.OneIn(4);

  std::vector<EscapedUnit> units = SplitUnits(stream);
  Bytes record;
  if (Failed(BuildAvcC(NalFraming::kRaw, FirstOfType(units, NalUnitType::kSps),
                       FirstOfType(units, NalUnitType::kPps), lengths, record))) {
    // Without usable parameter sets the input itself serves as the record, so any bytes still
    // reach the parser.
    record.assign(stream.begin(), stream.end());
  }
  record = Spoilt(record, script);
  std::vector<Bytes> samples =
      MakeSamples(units, start_codes ? NalFraming::kStartCodes : lengths, !script.OneIn(16));

  Player player(script, record);
  // The codec type follows the framing of the samples: one type for start codes, the other for
  // lengths.
  const int picture_mbs = player.Open(start_codes ? kCodecTypeH264 : kCodecTypeAvc1);
  // Zero means a refused description or a picture below one macroblock, and would divide by zero
  // in the next step.
  if (picture_mbs == 0 || picture_mbs > kMaxPictureMbs) return;
  samples.resize(std::min<size_t>(samples.size(), kMacroblockBudget / 2 / picture_mbs));
  for (const Bytes& sample : samples) {
    // One sample in sixteen is replaced by any other of the stream, which repeats some and breaks
    // the order.
    player.Play(script.OneIn(16) ? samples[script.Draw(static_cast<int>(samples.size()))] : sample);
  }
}

}  // namespace
}  // namespace jvt::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jvt::test::Decompress({data, size});
  return 0;
}
