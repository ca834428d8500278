/*
 * Compresses a Y4M clip to an H.264 stream, in one pass or in as many as the compressor asks for.
 * Encode() checks the input and the size before it makes the StreamWriter, whose sink receives the
 * compressed samples. ClipEncoder reads and packs one frame ahead while the session takes the
 * current one. The stream is committed only when as many samples were written as frames were sent
 * in the last pass.
 */
#include "jvt/encode.h"

#include <chrono>
#include <future>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "common/pack.h"
#include "core/block_geometry.h"
#include "core/level_limits.h"
#include "jvt/encode_settings.h"
#include "jvt/player_buffer.h"
#include "jvt/plug_in.h"
#include "jvt/progress.h"
#include "jvt/stream_writer.h"
#include "jvt/y4m_reader.h"

namespace jvt::tool {
namespace {

using lumivex::CompressionSequence;
using lumivex::Lumivex;
using lumivex::Owned;
using lumivex::PixelBuffer;
using lumivex::Status;

void RequireCodableSize(const Y4mReader& clip, const CompressionSequence& sequence) {
  lumivex::CodecInfo info{};
  Require(Send(sequence.instance(), lumivex::request::kGetCodecInfo(&info)), "ask the compressor");
  const int width = clip.format().width, height = clip.format().height;
  // The macroblocks are multiplied only for sizes within the compressor's own limits. At level 5.1
  // a picture of 4096x2304 just fits: 256 * 144 is 36864 macroblocks.
  if (width > info.maxWidth || height > info.maxHeight ||
      std::cmp_greater(RoundUpToMbs(width) * RoundUpToMbs(height), kHighestLevel.maxFs)) {
    throw Failure(clip.name() + ": " + std::to_string(width) + "x" + std::to_string(height) +
                  " is too large for H.264 level 5.1");
  }
}

// The compressor asks for buffers that are extended to whole macroblocks.
void PackIntoBuffer(const uint8_t* planes, const ClipFormat& format, PixelBuffer* buffer) {
  // The base address is used only between lock and unlock.
  Require(Lumivex::RxBufferLockBase(buffer, 0), "fill a pixel buffer");
  PackPlanar(planes, format.width, format.height, Lumivex::RxBufferBaseAddress(buffer),
             Lumivex::RxBufferRowBytes(buffer));
  Lumivex::RxBufferUnlockBase(buffer, 0);
}

// Takes a clip through a compression session, once or pass by pass.
class ClipEncoder {
 public:
  ClipEncoder(Y4mReader& clip, CompressionSequence& sequence, const StreamWriter& writer)
      : clip_(clip), sequence_(sequence), writer_(writer), planes_(clip.format().FrameBytes()) {}

  void RunSinglePass();
  void RunPasses();

  uint64_t frame_count() const { return frame_count_; }
  int coding_passes() const { return coding_passes_; }

 private:
  void SendFrames(const std::string& activity);
  void SendFramesWithoutPixels(const std::string& activity);
  std::future<Owned<PixelBuffer>> ReadAhead();
  void SendFrame(PixelBuffer* pixels, const std::string& activity);
  void Check(Status status) const;

  Y4mReader& clip_;
  CompressionSequence& sequence_;
  const StreamWriter& writer_;
  // Filled by the read-ahead task. There is never more than one such task at a time, so it needs
  // no lock.
  std::vector<uint8_t> planes_;
  Progress progress_;
  uint64_t frame_count_ = 0;  // Of the running pass.
  int coding_passes_ = 0;
};

void ClipEncoder::RunSinglePass() {
  SendFrames("encoding");
  // Completing makes the session deliver the frames that it still holds back.
  Check(sequence_.Complete());
}

void ClipEncoder::RunPasses() {
  // Ends after the first pass that emits frames; those before it only gather what the compressor
  // wants to know. NextPass() sets the mode that the rest of the turn goes by.
  for (uint32_t mode = 0; (mode & lumivex::kPassEmitsFrames) == 0;) {
    Check(sequence_.NextPass(mode));
    Check(sequence_.BeginPass(mode));
    clip_.Rewind();
    // Display times are computed from this count, so every pass has to start from 0 to give a
    // frame the same time.
    frame_count_ = 0;
    progress_.ShowNextAtOnce();
    if (mode & lumivex::kPassNeedsNoPixels) {
      SendFramesWithoutPixels(mode & lumivex::kPassEmitsFrames ? "writing" : "counting");
    } else {
      // Only passes that read pixels are counted, and so only they appear in the summary.
      SendFrames("pass " + std::to_string(++coding_passes_));
    }
    Check(sequence_.EndPass());
  }
}

void ClipEncoder::SendFrames(const std::string& activity) {
  std::future<Owned<PixelBuffer>> next = ReadAhead();
  // get() waits for the task and rethrows what it threw. As it has finished by then, the next one
  // may use the clip and the planes.
  while (const Owned<PixelBuffer> pixels = next.get()) {
    // Reading goes on while this frame is compressed. If SendFrame() throws, the destructor of
    // `next` waits for a running task, so none outlives the data it uses.
    next = ReadAhead();
    SendFrame(pixels.get(), activity);
  }
}

void ClipEncoder::SendFramesWithoutPixels(const std::string& activity) {
  while (clip_.SkipFrame()) SendFrame(nullptr, activity);
}

// Reads and packs the next frame on another thread; null at the end of the clip. The session
// itself stays with this thread.
std::future<Owned<PixelBuffer>> ClipEncoder::ReadAhead() {
  Owned<PixelBuffer> pixels;
  Check(sequence_.NewPixelBuffer(pixels));
  // With both policies the library may also run the task inside get(), which changes the speed but
  // not the result.
  return std::async(std::launch::async | std::launch::deferred,
                    [this, buffer = std::move(pixels)]() mutable -> Owned<PixelBuffer> {
                      if (!clip_.ReadFrame(planes_)) return nullptr;
                      PackIntoBuffer(planes_.data(), clip_.format(), buffer.get());
                      // A captured variable is not moved implicitly on return, and the lambda must
                      // be mutable to give it away.
                      return std::move(buffer);
                    });
}

void ClipEncoder::SendFrame(PixelBuffer* pixels, const std::string& activity) {
  const FrameRate& rate = clip_.format().rate;
  // Times are whole multiples of the frame's duration, so they do not drift. At 30000 frames in
  // 1001 seconds the third frame gets time 2002 on a scale of 30000.
  Check(sequence_.Encode(pixels, {.displayTime = static_cast<int64_t>(frame_count_ * rate.seconds),
                                  .duration = static_cast<int64_t>(rate.seconds),
                                  .timeScale = static_cast<int32_t>(rate.frames)}));
  ++frame_count_;
  progress_.Update([&] {
    // 0 means that the total is not known.
    const uint64_t total = clip_.EstimatedFrameCount();
    return activity + ": frame " + std::to_string(frame_count_) +
           (total != 0 ? " of " + std::to_string(total) : "");
  });
}

void ClipEncoder::Check(Status status) const {
  // A failure in the writer is thrown first, so that it is named as itself and not as a failed
  // encode.
  writer_.RethrowFailure();
  Require(status, "encode");
}

// Answers the number of passes that read the pictures; 0 if the usage has no passes.
int EncodeClip(const EncodeOptions& options, Y4mReader& clip, CompressionSequence& sequence,
               StreamWriter& writer) {
  const ClipFormat& format = clip.format();
  // The settings have to be in place before the session starts.
  Configure(options, format, sequence);
  Require(sequence.Start(format.width, format.height, writer.Sink()), "start the compressor");
  ClipEncoder encoder(clip, sequence, writer);
  if (options.usage == EncodeUsage::kMulti) {
    encoder.RunPasses();
  } else {
    encoder.RunSinglePass();
  }
  // Also keeps Summary() from dividing by zero frames.
  if (encoder.frame_count() == 0) throw Failure(clip.name() + ": the clip has no frames");
  // Each frame sent in the last pass must have come back as one sample, or the output is not
  // committed.
  if (writer.sample_count() != encoder.frame_count())
    throw Failure("the compressor dropped frames");
  writer.Commit();
  return encoder.coding_passes();
}

std::string Summary(const EncodeOptions& options, const ClipFormat& format,
                    const StreamWriter& writer, int passes, double seconds) {
  const uint64_t frames = writer.sample_count();
  std::ostringstream line;
  // Bytes times 8e-3 are kilobits, divided by the clip's duration. 1,000,000 bytes in 250 frames
  // at 25 per second give 800 kbit/s.
  line << std::fixed << std::setprecision(1) << frames << (frames == 1 ? " frame, " : " frames, ")
       << 8e-3 * writer.byte_count() * format.rate.PerSecond() / frames << " kbit/s, "
       << frames / seconds << " frames/s";
  if (passes > 0) line << ", " << passes << " passes";
  const std::string unused = UnusedOptions(options);
  if (!unused.empty()) line << " (these settings have no use for " << unused << ")";
  return line.str();
}

}  // namespace

void Encode(const EncodeOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  Y4mReader clip(options.input);
  // Passes rewind the clip, which a pipe cannot do. This is refused before the output is touched.
  if (options.usage == EncodeUsage::kMulti && !clip.CanRewind()) {
    throw Failure(clip.name() + " can be read only once; --usage multi needs a file");
  }
  // Standard input may be redirected from the very file that is to be written; its device path
  // lets the comparison find that out.
  RequireDistinctFiles(options.input == Y4mReader::kStandardInput ? "/dev/stdin" : options.input,
                       options.output);
  CompressionSequence sequence;
  Require(sequence.Open(), "open the compressor");
  RequireCodableSize(clip, sequence);
  RequireStatableBuffer(options);

  // Declared before the writer, which gets its address, and therefore destroyed after it.
  std::optional<PlayerBuffer> buffer;
  if (ControlsBuffer(options))
    buffer.emplace(options.peakRate, options.bufferSeconds, clip.format().rate);
  StreamWriter writer(options.output, sequence, buffer ? &*buffer : nullptr);
  const int passes = EncodeClip(options, clip, sequence, writer);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // The stream is whole, so this is no failure; but a player would wait for the pictures that it
  // names. The line of figures stays the last.
  const std::string warning = buffer ? buffer->Warning() : "";
  if (!warning.empty()) std::cerr << "jvt: " + warning + '\n';
  std::cerr << Summary(options, clip.format(), writer, passes, elapsed.count()) + '\n';
}

}  // namespace jvt::tool
