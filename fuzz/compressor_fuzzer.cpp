// The compressor under a client that gives it any settings, frames and order of passes. Until a
// request fails, what it emits must decode; and a client that keeps to the order of the passes must
// get every frame back once.
//
// The input is a script of choices; its first bytes may also serve as a settings blob.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "common/annex_b.h"
#include "component/avc_config.h"
#include "component/compressor/client_interface.h"
#include "component/frame_options.h"
#include "core/bits.h"
#include "hosted_run.h"
#include "lumivex/compression_sequence.h"
#include "require.h"
#include "support/decoded_stream.h"

namespace jvt::test {
namespace {

using namespace lumivex;
using Bytes = std::vector<uint8_t>;

constexpr int kMostFrames = 10;
constexpr int kMostPasses = 40;  // More stand for a search that never ends.
// Bounds the time one input can take. A script that runs dry ends the stray requests sooner.
constexpr int kMostStrayRequests = 24;
// A multi-pass session that is told its count of frames keeps a record of each from the start. For
// billions of them the memory is short: a release build answers that, the sanitizer aborts.
constexpr uint32_t kMostCountedFrames = 1 << 16;
constexpr Code kFrameCountAtom = FourCC("snfr");

// Small numbers choose modes; the others are usual, or lie at the ends of some range.
uint32_t DrawWord(Script& script) {
  if (script.OneIn(8)) return script.ConsumeIntegral<uint32_t>();
  if (!script.OneIn(2)) return script.Draw(8);
  return script.From<uint32_t>({255, 512, 767, 1023, 1024, 4000, 50000, 30 << 16, 1 << 28,
                                INT32_MAX, 1u << 31, UINT32_MAX, std::bit_cast<uint32_t>(0.01f),
                                std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(1e30f)});
}

// The word of one setting in the compressor's blob; 0 if it has none.
uint32_t SettingOf(ComponentInstance* compressor, Code id) {
  const Owned<HandleRecord> blob(Lumivex::HandleNew(0, nullptr));
  Send(compressor, request::kGetSettings(blob.get()));
  const Atom atom = Lumivex::AtomContainerChildById(blob.get(), Atom::kRoot, id, 1, nullptr);
  // Stays 0 if the blob has no such atom, which gives the answer for a missing setting. Values in
  // the blob are big-endian, so they are swapped on the way out.
  uint32_t big_endian = 0;
  Lumivex::AtomContainerReadData(blob.get(), atom, 0, sizeof big_endian, &big_endian, nullptr);
  return ByteSwap32(big_endian);
}

// Asks the compressor for the count it now holds rather than looking at what was sent, so it works
// for any blob. A count of 100000 is replaced by 65536 through a second blob that has this one
// atom; a count of 65536 or less is left alone.
void LimitFrameCount(ComponentInstance* compressor) {
  if (SettingOf(compressor, kFrameCountAtom) <= kMostCountedFrames) return;
  Owned<HandleRecord> blob;
  Lumivex::AtomContainerNew(Out(blob));
  const uint32_t big_endian = ByteSwap32(kMostCountedFrames);
  Lumivex::AtomContainerInsertChild(blob.get(), Atom::kRoot, kFrameCountAtom, 1, 0,
                                    sizeof big_endian, &big_endian, nullptr);
  Send(compressor, request::kSetSettings(blob.get()));
}

// The compressor's own blob with other values in it, or any bytes at all.
void SetSettingsBlob(ComponentInstance* compressor, Script& script) {
  // The compressor's blob is taken as a row of 16-byte atoms with the value in the last four
  // bytes. In a blob of 48 bytes, a draw of 2 picks the atom at 32 and writes its value at 44.
  constexpr size_t kAtomBytes = 16, kValueOffset = 12;
  Owned<HandleRecord> blob;
  // Seven times in eight this asks for no bytes, and the empty handle is then filled by the
  // compressor below.
  const Bytes bytes = script.ConsumeBytes<uint8_t>(script.OneIn(8) ? script.Draw(48) : 0);
  Lumivex::HandleFromBytes(bytes.data(), Out(blob), bytes.size());
  if (bytes.empty() && Send(compressor, request::kGetSettings(blob.get())) == Status::kOk) {
    const size_t size = Lumivex::HandleGetSize(blob.get(), nullptr);
    uint8_t* atom = blob->bytes + kAtomBytes * script.Draw(static_cast<int>(size / kAtomBytes));
    const uint32_t big_endian = ByteSwap32(DrawWord(script));
    // Now and then the first word of the atom is overwritten in place of its value, which spoils
    // the structure of the blob.
    const size_t offset = script.OneIn(16) ? 0 : kValueOffset;
    Lumivex::MemoryCopyBytes(&big_endian, atom + offset, sizeof big_endian);
  }
  // The answer is dropped on purpose: a refused setting is no failure of the session, so the
  // checks on its output stay in force.
  Send(compressor, request::kSetSettings(blob.get()));
  LimitFrameCount(compressor);
}

// Options with a type of their own get the word converted to it; the remaining draws hand the
// plain word to one of five others. The frame count is capped here because this path does not go
// through LimitFrameCount.
void SetOption(CompressionSequence& sequence, Script& script) {
  using namespace option;
  const uint32_t word = DrawWord(script);
  // clang-format off
  switch (script.Draw(6)) {
    case 0: sequence.SetOption(kExpectedFrameRate, static_cast<Fixed>(word)); return;
    case 1: sequence.SetOption(kDataRateLimits, {word, std::bit_cast<float>(DrawWord(script))}); return;
    // Only the low byte is kept, so 512 turns into 0 and 767 into 255.
    case 2: sequence.SetOption(kAllowFrameReordering, static_cast<uint8_t>(word)); return;
    case 3: sequence.SetOption(kFrameCount, std::min(word, kMostCountedFrames)); return;
    default: break;
  }
  // clang-format on
  sequence.SetOption(script.From({kQuality, kAverageBytesPerSecond, kMaxKeyFrameInterval,
                                  kMaxPartialSyncFrameInterval, kAllowTemporalCompression}),
                     word);
}

// A third of the changes go through the blob, four ninths through the options and two ninths
// through the properties.
void ChangeSetting(CompressionSequence& sequence, Script& script) {
  if (script.OneIn(3)) return SetSettingsBlob(sequence.instance(), script);
  if (!script.OneIn(3)) return SetOption(sequence, script);
  const Code id = script.From({kNonReferenceFramesId, kProfileId, kClientUsageId, FourCC("cret"),
                               FourCC("vdfr"), FourCC("clrp"), FourCC("trnc"), FourCC("mtrc"),
                               FourCC("pxar"), FourCC("vfmt")});
  sequence.SetProperty(kH264PropertyClass, id, DrawWord(script));
}

// One frame of the clip; it is the same in every pass.
struct ClipFrame {
  Owned<PixelBuffer> pixels;
  FrameTiming timing;
  // Null for a frame that was drawn without options.
  Owned<FrameOptions> options;
  // Asks for completion up to this frame's display time right after it is sent.
  bool completeAfter;
};

// A ramp that moves with `time`, under as much noise as `noise_mask` lets through.
Owned<PixelBuffer> Paint(const PixelBufferLayout& layout, int time, uint32_t noise_mask) {
  Owned<PixelBuffer> buffer;
  Lumivex::RxBufferNew(layout, Out(buffer));
  Lumivex::RxBufferLockBase(buffer.get(), 0);
  uint8_t* byte = Lumivex::RxBufferBaseAddress(buffer.get());
  const int row_bytes = Lumivex::RxBufferRowBytes(buffer.get());
  // Seeding with the time makes the picture repeatable: two frames with the same time and layout
  // are identical. The arithmetic is unsigned, so it may wrap.
  uint32_t random = time;
  for (int y = 0; y < layout.height + layout.extendedBottom; ++y) {
    // Covers the whole row with its padding, so that the pointer runs on into the next row and no
    // byte is left unset.
    for (int x = 0; x < row_bytes; ++x) {
      random = random * 1664525 + 1013904223;
      *byte++ = static_cast<uint8_t>((x + 4 * time) * y / 8 ^ (random >> 24 & noise_mask));
    }
  }
  Lumivex::RxBufferUnlockBase(buffer.get(), 0);
  return buffer;
}

Owned<FrameOptions> DrawFrameOptions(ComponentInstance* compressor, Script& script) {
  Owned<FrameOptions> options;
  Lumivex::HubFrameOptionsNew(compressor, Out(options));
  Lumivex::HubFrameOptionsSetForceKey(options.get(), script.OneIn(3));
  const Code id = script.From({kFrameSizeLimitId, kRefreshedSlicesId, kSkippedSlicesId});
  // One to nine numbers, thus 2 to 18 bytes, whatever the chosen property expects. Each keeps the
  // low 16 bits of its word.
  std::vector<uint16_t> numbers(1 + (script.OneIn(2) ? script.Draw(9) : 0));
  for (uint16_t& number : numbers) number = static_cast<uint16_t>(DrawWord(script));
  Lumivex::HubFrameOptionsSetProperty(options.get(), kH264PropertyClass, id,
                                      numbers.size() * sizeof(uint16_t), numbers.data());
  return options;
}

// Plays one client from opening to the final check. Requests go out through the sequence, samples
// come back through Receive, and `failed_` links the two: once it is set, samples are ignored and
// the count of frames is no longer checked.
class Client {
 public:
  explicit Client(Script& script) : script_(script) {}

  void Run() {
    Require(sequence_.Open() == Status::kOk, "the compressor does not open");
    const bool multi_pass = script_.OneIn(3), orderly = !script_.OneIn(3);
    sequence_.SetOption(option::kMultiPass, multi_pass);
    sequence_.SetProperty(kH264PropertyClass, kClientUsageId, script_.From({0, 1, 2, 4}));
    sequence_.SetOption(option::kAverageBytesPerSecond, script_.From({0, 500, 20000}));
    width_ = script_.From<int16_t>({16, 32, 18, 48, 2, 1, 17});
    height_ = script_.From<int16_t>({16, 32, 18, 2, 1, 33});
    // Leaves 0 to 10 frames. An empty clip is a valid case, and an orderly run must then emit
    // nothing.
    clip_.resize(kMostFrames - script_.Draw(kMostFrames + 1));
    for (int changes = script_.Draw(8); changes > 0; --changes) ChangeSetting(sequence_, script_);
    // Needs the open compressor for the frame options, and the sizes and frame count chosen above.
    DrawClip();

    Start();
    if (orderly) {
      // A multi-pass session has to be run as passes; one in four of the others is run so too.
      RunInOrder(multi_pass || script_.OneIn(4));
    } else {
      for (int n = 0; n < kMostStrayRequests && script_.remaining_bytes() > 0; ++n) Stray();
    }
    // The stream holds only what came before the first failure, so it must decode even if the run
    // went wrong later.
    if (!stream_.empty()) Require(DecodeStream(stream_).Intact(), "the samples do not decode");
  }

 private:
  void DrawClip() {
    FrameTiming timing = {script_.From<int64_t>({0, -30, INT32_MAX - 50, INT64_MAX / 2}), 20,
                          script_.From({600, 600, 1, 0, -1, INT32_MAX})};
    const uint32_t noise_mask = script_.From({0, 7, 255});
    int time = 0;
    for (ClipFrame& frame : clip_) {
      // Pads each side to a multiple of 16: a width of 18 gets 14 more, a width of 16 none.
      PixelBufferLayout layout = {kPixelFormat2vuy, width_, height_, -width_ & 15, -height_ & 15};
      if (script_.OneIn(8)) {
        layout = {script_.From({kPixelFormatArgb, kPixelFormat2vuy}), width_, height_,
                  script_.Draw(20), script_.Draw(20)};
      }
      // A new duration stays for the frames after it, until another is drawn.
      if (script_.OneIn(8)) timing.duration = script_.From<int64_t>({0, 1, -20, 600, 1LL << 32});
      // A step of 0 repeats the last picture if the layout is the same, and 77 makes a jump.
      frame.pixels = Paint(layout, time += script_.From({1, 1, 0, 77}), noise_mask);
      frame.timing = timing;
      if (script_.OneIn(4)) frame.options = DrawFrameOptions(sequence_.instance(), script_);
      frame.completeAfter = script_.OneIn(12);
      // Durations of 20, 20 and 600 from time 0 put the next frame at 640. With 0 two frames share
      // a time, and with -20 time runs backwards.
      timing.displayTime += timing.duration;
    }
  }

  bool Check(Status status) {
    // Never cleared again, not even by a new Start.
    failed_ |= status != Status::kOk;
    return status == Status::kOk;
  }

  void Start() {
    // The callback gets this object as a bare pointer, so the client must not move while a session
    // is open.
    const auto deliver = [](const CompressedSample& sample, void* client) {
      static_cast<Client*>(client)->Receive(sample);
      return Status::kOk;
    };
    Require(sequence_.Start(width_, height_, {deliver, this}) == Status::kOk, "no session");
  }

  void Receive(const CompressedSample& sample) {
    // A dropped sample is not counted, so it does not stand for its frame in the check at the end
    // of an orderly run.
    if (sample.dropped || failed_) return;
    ++samples_;
    // Each sync sample is preceded by the parameter sets in force at that time, so the stream
    // stays decodable when a stray Start opens another session.
    if ((sample.flags & kSampleNotSync) == 0) {
      Bytes record;
      AvcConfig config;
      Require(sequence_.ReadAvcC(record) == Status::kOk && !Failed(ParseAvcC(record, config)),
              "the description has no valid 'avcC'");
      AppendUnitToStream(config.sps.Bytes(), stream_);
      AppendUnitToStream(config.pps.Bytes(), stream_);
    }
    Require(AppendSampleToStream(sample.bytes, stream_), "a sample's lengths do not add up");
  }

  void SendFrame(const ClipFrame& frame, bool with_pixels) {
    Check(sequence_.Encode(with_pixels ? frame.pixels.get() : nullptr, frame.timing,
                           frame.options.get()));
    if (frame.completeAfter) Check(sequence_.Complete(frame.timing.displayTime));
  }

  // Answers the mode of the pass that the compressor asked for.
  uint32_t RunNextPass() {
    uint32_t mode = 0;
    if (!Check(sequence_.NextPass(mode)) || !Check(sequence_.BeginPass(mode))) return mode;
    // A failed frame does not end the pass: the others are still sent, to see how the compressor
    // copes after an error.
    for (const ClipFrame& frame : clip_) SendFrame(frame, (mode & kPassNeedsNoPixels) == 0);
    Check(sequence_.EndPass());
    return mode;
  }

  // Every session can be run as passes. A single-pass one then emits the clip in each of them.
  void RunInOrder(bool as_passes) {
    // A settings blob may have turned multi-pass on behind the client's back, so the compressor
    // itself is asked.
    if (!as_passes && !BlobAsksForPasses()) {
      for (const ClipFrame& frame : clip_) {
        if (script_.OneIn(8)) SetOption(sequence_, script_);
        SendFrame(frame, true);
      }
      Check(sequence_.Complete());
    } else {
      // The loop ends after a pass that fails, is marked as emitting, or has delivered samples.
      // The last test serves single-pass sessions, which emit whatever the mode says. The 40th
      // silent pass in a row trips the check.
      for (int passes = 0; !failed_ && (RunNextPass() & kPassEmitsFrames) == 0 && samples_ == 0;) {
        Require(++passes < kMostPasses, "the passes do not end");
      }
    }
    Require(failed_ || samples_ == clip_.size(), "frames are lost");
  }

  bool BlobAsksForPasses() const { return SettingOf(sequence_.instance(), FourCC("smlt")) != 0; }

  void SendSomeFrames() {
    const bool with_pixels = !script_.OneIn(8);
    // The test for an empty clip comes before the body, which would otherwise take a remainder by
    // zero.
    for (int n = 1 + script_.Draw(kMostFrames); n > 0 && !clip_.empty(); --n) {
      // Goes on where the last batch stopped and wraps round: a clip of three is sent as 0, 1, 2,
      // 0.
      SendFrame(clip_[next_frame_++ % clip_.size()], with_pixels);
    }
  }

  void Stray() {
    uint32_t mode = 0;
    // clang-format off
    switch (script_.Draw(10)) {
      case 0: case 1: RunNextPass(); return;
      case 2: return SendSomeFrames();
      case 3: Check(sequence_.Complete()); return;
      case 4: Check(sequence_.NextPass(mode)); return;
      // Any mode from 0 to 31, whether or not the compressor asked for it. The clip starts over,
      // as in a proper pass.
      case 5: Check(sequence_.BeginPass(script_.Draw(32))); next_frame_ = 0; return;
      case 6: Check(sequence_.EndPass()); return;
      case 7: return ChangeSetting(sequence_, script_);
      case 8: return Start();
      default: break;
    }
    // clang-format on
    failed_ = true;
    // `failed_` is set ahead of this, since a failing host call may cost frames or samples, and
    // nothing emitted from here on is judged.
    Lumivex::HostFailCall(kAnyRoutine, 1 + script_.Draw(64));
    RunNextPass();
    // Disarms the failure, in case the pass made too few calls to reach it.
    Lumivex::HostFailCall(kAnyRoutine, 0);
  }

  Script& script_;
  // Declared before the clip, so the frames and their options are released first and the sequence
  // after them.
  CompressionSequence sequence_;
  int16_t width_ = 0, height_ = 0;
  std::vector<ClipFrame> clip_;
  size_t next_frame_ = 0;
  bool failed_ = false;
  // Up to the first failure.
  size_t samples_ = 0;
  Bytes stream_;
};

}  // namespace
}  // namespace jvt::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jvt::test::Script script(data, size);
  // Declared before the client is made, so its destructor takes the census once the client has
  // released everything.
  const jvt::test::HostedRun run(script.OneIn(8) ? 2 : 1);
  jvt::test::Client(script).Run();
  return 0;
}
