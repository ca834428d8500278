/*
 * Turns an Annex B file into pictures in display order. SampleStream cuts the input into samples
 * and says which pictures are due after each; StreamDecoder decodes each sample into a queue of
 * open bands and draws from its front into buffers of the PictureWriter. A fault does not stop the
 * run: the first one is remembered and thrown only when the output is finished.
 */
#include "jvt/decode.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "common/failure.h"
#include "common/sample_stream.h"
#include "component/avc_config.h"
#include "jvt/picture_writer.h"
#include "jvt/plug_in.h"
#include "jvt/progress.h"
#include "lumivex/decompression_sequence.h"

namespace jvt::tool {
namespace {

using lumivex::Status;

// The decoder's configuration and the samples must be framed alike, so both take this constant.
constexpr NalFraming kFraming = NalFraming::kLength4;

// More than can wait for display. The surplus belongs to samples that brought no picture.
constexpr size_t kMaxOpenBands = 64;

// A frame lasts two ticks (H.264 E.2.1).
FrameRate FrameRateOf(const VuiParameters& vui) {
  // A time scale of 60 with 1 unit in a tick makes 60 frames in 2 seconds, or 30 per second.
  // Doubling in 64 bits cannot overflow.
  return MakeFrameRate(vui.time_scale, uint64_t{2} * vui.num_units_in_tick);
}

lumivex::Rect CropOf(const PictureWindow& window) {
  lumivex::Rect crop;
  lumivex::Lumivex::RectangleSet(&crop, window.cropLeft, window.cropTop, window.cropRight,
                                 window.cropBottom);
  return crop;
}

// Takes a stream's samples through one decompressor after another, and goes on after a fault.
class StreamDecoder {
 public:
  explicit StreamDecoder(PictureWriter& writer) : writer_(writer) {}

  void Take(const Sample& sample);

  uint64_t PictureCount() const { return picture_count_; }
  // Empty if there was none.
  const std::string& FirstFault() const { return first_fault_; }

 private:
  void Open(const Sample& sample);
  void DecodeBand(const Sample& sample);
  void DrawBand(const DuePicture& due);
  void Report(uint32_t sample_id, const std::string& fault);

  PictureWriter& writer_;
  // Has a value only while a decoder is open.
  std::optional<lumivex::DecompressionSequence> sequence_;
  FrameRate rate_;
  // Decoded and not yet drawn. Ending such a band would discard the picture that is due next.
  std::deque<lumivex::SequenceFrame> open_bands_;
  std::vector<uint8_t> sample_bytes_;  // The sample being decoded, kept for the room it has.
  uint64_t picture_count_ = 0;
  std::string first_fault_;
};

void StreamDecoder::Take(const Sample& sample) {
  // Noted before decoding, so that a fault of the stream takes precedence over the errors that it
  // leads to.
  if (sample.fault) Report(sample.id, sample.fault->reason);
  if (sample.setup) Open(sample);
  // After a failed Open() the samples are passed over until one brings a new setup.
  if (!sequence_) return;
  // Decoding comes first because the sample's own picture may already be among those due.
  DecodeBand(sample);
  for (const DuePicture& due : sample.due) DrawBand(due);
}

void StreamDecoder::Open(const Sample& sample) {
  // The bands belong to the old sequence, so they go before it does.
  open_bands_.clear();
  sequence_.reset();
  std::vector<uint8_t> avcc;
  if (Failed(BuildAvcC(NalFraming::kRaw, Unescaped(sample.setup->sps), Unescaped(sample.setup->pps),
                       kFraming, avcc))) {
    return Report(sample.id, "a parameter set is too long");
  }
  // Relies on a sample with a setup also having a picture.
  const SeqParamSet& sps = sample.picture->sps;
  const PictureWindow window = GetOutputGeometry(sps).window;
  rate_ = FrameRateOf(sps.vui);
  const Status status = sequence_.emplace().Open(lumivex::NewAvcDescription(
      lumivex::kCodecTypeAvc1, window.CroppedWidth(), window.CroppedHeight(), avcc));
  if (status == Status::kOk) return;
  // Leaves no half-opened sequence behind, as Take() goes by whether there is one.
  sequence_.reset();
  Report(sample.id, Explain(status));
}

void StreamDecoder::DecodeBand(const Sample& sample) {
  // Makes room first, so the queue never exceeds the limit.
  if (open_bands_.size() == kMaxOpenBands) open_bands_.pop_front();
  lumivex::SequenceFrame& frame = open_bands_.emplace_back();
  FrameSample(sample.units, kFraming, sample_bytes_);
  const Status status = sequence_->Begin(frame, sample_bytes_);
  if (status == Status::kOk && sequence_->Decode(frame)) {
    // A damaged picture is reported but stays in the queue, to be shown when it is due.
    if (frame.band.outcome.damaged) Report(sample.id, "the picture is damaged or cut short");
    return;
  }
  sequence_->End(frame);
  open_bands_.pop_back();
  // With kOk it was Decode() that failed; otherwise the status of Begin() gives the reason.
  Report(sample.id, status == Status::kOk ? "the sample cannot be decoded" : Explain(status));
}

// Any band draws the picture that is next in display order, so the oldest is taken.
void StreamDecoder::DrawBand(const DuePicture& due) {
  // Happens when an earlier sample failed and so left no band for its picture.
  if (open_bands_.empty()) return Report(due.sampleId, "the picture cannot be decoded");
  const lumivex::DecompressionRequest& request = sequence_->request();
  // Packed 4:2:2 takes two bytes per pixel: a decoded width of 1920 gives rows of 3840 bytes.
  const int32_t row_bytes = 2 * request.decodedWidth;
  uint8_t* pixels = writer_.Acquire(static_cast<size_t>(row_bytes) * request.decodedHeight);
  const bool drawn = sequence_->Draw(open_bands_.front(), pixels, row_bytes);
  // The band is used up even if drawing failed, so that the next due picture does not meet it
  // again.
  sequence_->End(open_bands_.front());
  open_bands_.pop_front();
  if (!drawn) return Report(due.sampleId, "the picture cannot be decoded");
  writer_.Submit({pixels, row_bytes, CropOf(due.window), rate_});
  ++picture_count_;
}

void StreamDecoder::Report(uint32_t sample_id, const std::string& fault) {
  if (first_fault_.empty()) first_fault_ = "frame " + std::to_string(sample_id) + ": " + fault;
}

std::string DescribeProgress(uint64_t picture_count, std::istream& input, uintmax_t input_size) {
  std::string text = "decoded " + std::to_string(picture_count) + " pictures";
  // Asks the buffer because tellg() answers -1 once a read at the end has failed. The position
  // includes what SampleStream has read ahead. An input that cannot seek gives a negative one, and
  // no percentage is shown.
  const std::streamoff position = input.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
  if (position >= 0 && input_size > 0) {
    text += ", " + std::to_string(100 * position / input_size) + "%";
  }
  return text;
}

}  // namespace

void Decode(const DecodeOptions& options) {
  std::ifstream input(options.input, std::ios::binary);
  if (!input) throw SystemFailure("open", options.input);
  // Opening a directory may succeed and only reading it fail, so a first read is forced before the
  // output is touched. An empty file passes and ends at the last check below.
  input.peek();
  if (input.bad()) throw SystemFailure("read", options.input);
  RequireDistinctFiles(options.input, options.output);
  // A pipe has no size; 0 turns the percentage off.
  const uintmax_t input_size = std::filesystem::is_regular_file(options.input)
                                   ? std::filesystem::file_size(options.input)
                                   : 0;

  PictureWriter writer(options.output);
  StreamDecoder decoder(writer);
  SampleStream samples(input);
  Progress progress;
  while (const std::optional<Sample> sample = samples.Next()) {
    decoder.Take(*sample);
    progress.Update([&] { return DescribeProgress(decoder.PictureCount(), input, input_size); });
  }
  writer.Finish();

  // A read error is named first, since the faults after it may only be its result.
  if (input.bad()) throw Failure("cannot read all of " + options.input);
  if (!decoder.FirstFault().empty()) throw Failure(options.input + ": " + decoder.FirstFault());
  if (decoder.PictureCount() == 0) throw Failure(options.input + ": no H.264 pictures found");
}

}  // namespace jvt::tool
