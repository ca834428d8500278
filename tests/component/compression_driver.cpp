/*
 * Takes a clip through one compression sequence and gathers what comes out. The constructor opens
 * the sequence, options and properties are then set, and Start hands the sequence a callback that
 * appends to the shared list of samples. The single-pass and multi-pass runs both send their
 * frames through SendFrames and stop at the first status that is not kOk. AnnexB turns the
 * gathered samples into a stream, from which Decode and Sps read, while Types reads the samples
 * directly.
 */
#include "component/compression_driver.h"

#include <map>

#include "common/annex_b.h"
#include "common/pack.h"
#include "component/avc_config.h"

namespace jvt::test {

using namespace lumivex;

CompressionDriver::CompressionDriver() {
  EXPECT_EQ(sequence.Open(), Status::kOk);
  // The integer division comes first and is exact: 600 / 20 = 30, which is then scaled to fixed
  // point.
  SetOption(option::kExpectedFrameRate, kTimeScale / kFrameDuration * kFixedOne);
  SetOption(option::kQuality, 767);
}

void CompressionDriver::SetProperty(Code id, uint32_t value) {
  EXPECT_EQ(sequence.SetProperty(kH264PropertyClass, id, value), Status::kOk);
}

void CompressionDriver::SetBitRate(uint32_t bits_per_second) {
  // The option counts bytes, so 300000 bits become 37500; a remainder below 8 bits is lost.
  SetOption(option::kAverageBytesPerSecond, bits_per_second / 8);
}

void CompressionDriver::SetBFrames(int count) {
  SetOption(option::kAllowFrameReordering, count > 0);
  SetProperty(kNonReferenceFramesId, count);
}

Owned<FrameOptions> CompressionDriver::NewFrameOptions() const {
  Owned<FrameOptions> options;
  EXPECT_EQ(Lumivex::HubFrameOptionsNew(sequence.instance(), Out(options)), Status::kOk);
  return options;
}

Status CompressionDriver::Start(int width, int height) {
  // The lambda captures nothing, so the driver travels as the reference. It must stay at its
  // address for as long as the session can call back.
  const auto deliver = [](const CompressedSample& s, void* reference) {
    auto& driver = *static_cast<CompressionDriver*>(reference);
    // A dropped frame is recorded whatever the sink answers; a coded one is kept only if it is
    // accepted. The bytes are copied into the driver's own vector.
    if (s.dropped || driver.sinkAnswer == Status::kOk) {
      driver.samples.push_back(
          {s.dropped, s.timing, {s.bytes.begin(), s.bytes.end()}, s.flags, s.type});
    }
    return driver.sinkAnswer;
  };
  return sequence.Start(width, height, {deliver, this});
}

Status CompressionDriver::Encode(const DecodedPicture& picture, FrameTiming timing,
                                 FrameOptions* options) {
  Owned<PixelBuffer> buffer;
  Status status = sequence.NewPixelBuffer(buffer);
  if (status == Status::kOk) status = Lumivex::RxBufferLockBase(buffer.get(), 0);
  if (status != Status::kOk) return status;
  // The buffer's own row length is used, since its rows may be padded beyond the picture. The base
  // address is taken only while the buffer is locked.
  tool::PackPlanar(picture.planes.data(), picture.width, picture.height,
                   Lumivex::RxBufferBaseAddress(buffer.get()),
                   Lumivex::RxBufferRowBytes(buffer.get()));
  Lumivex::RxBufferUnlockBase(buffer.get(), 0);
  return sequence.Encode(buffer.get(), timing, options);
}

Status CompressionDriver::SendFrames(const Clip& clip, bool with_pixels,
                                     const CompressionPlan& plan) {
  Status status = Status::kOk;
  for (int i = 0; i < std::ssize(clip) && status == Status::kOk; ++i) {
    Owned<FrameOptions> options;
    if (plan.forceKey.contains(i)) {
      options = NewFrameOptions();
      Lumivex::HubFrameOptionsSetForceKey(options.get(), true);
    }
    // The plan's timing function is called once for each frame, before the frame is sent, so tests
    // also use it as a hook to act at a given frame.
    status = with_pixels ? Encode(clip[i], plan.timing(i), options.get())
                         : sequence.Encode(nullptr, plan.timing(i), options.get());
    if (status == Status::kOk && plan.completeAfter.contains(i)) status = sequence.Complete();
  }
  return status;
}

Status CompressionDriver::RunSinglePass(const Clip& clip, const CompressionPlan& plan) {
  // An empty clip makes at(0) throw.
  Status status = Start(clip.at(0).width, clip.at(0).height);
  if (status == Status::kOk) status = SendFrames(clip, true, plan);
  return status == Status::kOk ? sequence.Complete() : status;
}

Status CompressionDriver::RunMultiPass(const Clip& clip, const CompressionPlan& plan) {
  Status status = sequence.SetOption(option::kMultiPass, 1);
  if (status == Status::kOk) status = Start(clip.at(0).width, clip.at(0).height);
  return status == Status::kOk ? RunPasses(clip, plan) : status;
}

Status CompressionDriver::RunPasses(const Clip& clip, const CompressionPlan& plan) {
  Status status = Status::kOk;
  // The mode carries over from pass to pass. The loop ends after the first pass with
  // kPassEmitsFrames, even if beforePass set that flag.
  for (uint32_t mode = 0; status == Status::kOk && (mode & kPassEmitsFrames) == 0;) {
    status = sequence.NextPass(mode);
    if (status == Status::kOk && plan.beforePass) plan.beforePass(mode);
    if (status == Status::kOk) status = RunPass(clip, mode, plan);
  }
  return status;
}

Status CompressionDriver::RunPass(const Clip& clip, uint32_t mode, const CompressionPlan& plan) {
  // This comes after beforePass, so the hook sees the number of earlier passes.
  passModes.push_back(mode);
  Status status = sequence.BeginPass(mode);
  if (status == Status::kOk) status = SendFrames(clip, (mode & kPassNeedsNoPixels) == 0, plan);
  return status == Status::kOk ? sequence.EndPass() : status;
}

std::vector<uint8_t> CompressionDriver::AnnexB() const {
  std::vector<uint8_t> record, stream;
  AvcConfig config;
  if (sequence.ReadAvcC(record) != Status::kOk || Failed(ParseAvcC(record, config))) {
    ADD_FAILURE() << "the description has no valid 'avcC'";
    return stream;
  }
  AppendUnitToStream(config.sps.Bytes(), stream);
  AppendUnitToStream(config.pps.Bytes(), stream);
  // The samples follow in the order in which they came, which is coding order.
  for (const EmittedSample& sample : samples)
    EXPECT_TRUE(AppendSampleToStream(sample.bytes, stream));
  return stream;
}

Clip CompressionDriver::Decode() const {
  const DecodedStream decoded = DecodeStream(AnnexB());
  EXPECT_TRUE(decoded.Intact());
  return decoded.pictures;
}

SeqParamSet CompressionDriver::Sps() const {
  return SplitIntoSamples(AnnexB()).at(0).picture.value().sps;
}

std::string CompressionDriver::Types() const {
  // Sorting by time turns coding order into display order: K at 0, P at 40 and B at 20 read "KBP".
  // A multimap keeps a letter for each of two samples with equal times.
  std::multimap<int64_t, char> by_time;
  for (const EmittedSample& s : samples) {
    by_time.emplace(s.timing.displayTime, s.dropped                  ? '-'
                                          : s.flags & kSampleNotSync ? s.type
                                                                     : 'K');
  }
  std::string types;
  for (const auto& entry : by_time) types += entry.second;
  return types;
}

}  // namespace jvt::test
