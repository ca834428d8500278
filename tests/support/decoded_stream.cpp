/*
 * Decodes a stream into pictures and a tally of what went wrong on the way. The stream is cut into
 * samples, and a Player pushes them into the decoder in order, asking after each push for the
 * pictures that have fallen due. A sample that brings a setup replaces the decoder, so damage is
 * added up as each decoder is closed. Failed calls to the decoder are counted rather than thrown,
 * so a broken stream still gives a result.
 */
#include "support/decoded_stream.h"

#include <climits>
#include <sstream>
#include <string>

#include "common/annex_b.h"
#include "decoder/headers/parameter_set_table.h"
#include "decoder/headers/sei_parser.h"

namespace jvt::test {
namespace {

// kSanitized is also true under the thread sanitizer, so the smaller budget has to be tested
// first.
constexpr int kMacroblockBudget = kThreadSanitizer ? 1500 : kSanitized ? 6000 : INT_MAX;

// Picks `rows` x `columns` bytes that lie `kStep` apart. Checking each of these accesses would take
// a sanitized build longer than decoding does.
template <int kStep>
__attribute__((no_sanitize("address", "undefined", "thread"))) uint8_t* Gather(
    const uint8_t* from, ptrdiff_t stride, int rows, int columns, uint8_t* to) {
  for (int y = 0; y < rows; ++y, from += stride, to += columns) {
    for (int x = 0; x < columns; ++x) to[x] = from[kStep * x];
  }
  // One past the last byte written, which is where the next plane begins.
  return to;
}

// The packed picture repeats each chroma row, so its even rows hold the 4:2:0 planes exactly.
void Unpack(const OutputPictureDesc& packed, const PictureWindow& window, DecodedPicture& picture) {
  const int width = picture.width = window.CroppedWidth();
  const int height = picture.height = window.CroppedHeight();
  picture.planes.resize(width * height * 3 / 2);
  // Two bytes make a pixel, in the order Cb Y Cr Y. Luma therefore starts at byte 1 with step 2,
  // Cb at byte 0 and Cr at byte 2 with step 4. An even cropLeft keeps the corner on a Cb byte: 2
  // pixels are 4 bytes.
  const uint8_t* corner = packed.base + window.cropTop * packed.rowBytes + 2 * window.cropLeft;
  uint8_t* out = Gather<2>(corner + 1, packed.rowBytes, height, width, picture.planes.data());
  out = Gather<4>(corner, 2 * packed.rowBytes, height / 2, width / 2, out);
  Gather<4>(corner + 2, 2 * packed.rowBytes, height / 2, width / 2, out);
}

class Player {
 public:
  explicit Player(const DecodeSettings& settings) : settings_(settings) {}

  void Play(const Sample& sample) {
    const bool opened = !sample.setup || Open(*sample.setup);
    const bool pushed = decoder_ && Push(sample);
    // However many things fail, a sample counts once. Without a decoder nothing is pushed, and
    // that counts as a fault too.
    stream_.faultySamples += sample.fault || !opened || !pushed;
    for (const DuePicture& due : sample.due) stream_.missingPictures += !Show(due);
  }

  // Closes first, so that the last decoder's damage is in the result before it is moved out. The
  // player is spent afterwards.
  DecodedStream Finish() {
    Close();
    return std::move(stream_);
  }

 private:
  bool Open(const DecoderSetup& setup) {
    // The old decoder's damage must be collected before its pointer is overwritten.
    Close();
    return !Failed(JVTLibDecoOpen(Unescaped(setup.sps), Unescaped(setup.pps), settings_.threadCount,
                                  kDecoOptionReportRefreshed | kDecoOptionReportSkipped, decoder_));
  }

  void Close() {
    if (!decoder_) return;
    const DecodeDamage damage = DamageSoFar(*decoder_);
    stream_.damage.failedSlices += damage.failedSlices;
    stream_.damage.concealedMbs += damage.concealedMbs;
    decoder_.reset();
  }

  bool Push(const Sample& sample) {
    std::vector<uint8_t> bytes = FrameSample(sample.units, settings_.framing);
    const Result result = JVTLibDecoPushSample(*decoder_, sample.id, settings_.framing, bytes);
    const auto refreshed = InstanceDeco__Get_RefreshedSlices(*decoder_),
               skipped = InstanceDeco__Get_SkippedSlices(*decoder_);
    // Copied before the result is looked at, so a refused sample has an entry as well; a sample
    // that met no decoder has none.
    stream_.reports.push_back(
        {{refreshed.begin(), refreshed.end()}, {skipped.begin(), skipped.end()}});
    return !Failed(result);
  }

  bool Show(const DuePicture& due) {
    // Sized for the uncropped window at two bytes a pixel; Unpack does the cropping.
    packed_.resize(2 * due.window.width * due.window.height);
    OutputPictureDesc desc = {.base = packed_.data(), .rowBytes = 2 * due.window.width};
    if (!decoder_ || !JVTLibDecoGetPicture(*decoder_, due.sampleId, false, &desc, nullptr)) {
      return false;
    }
    // With a viewer, one picture is overwritten again and again, so the viewer must copy whatever
    // it wants to keep.
    DecodedPicture& picture = settings_.viewer ? viewed_ : stream_.pictures.emplace_back();
    picture.sampleId = due.sampleId;
    Unpack(desc, due.window, picture);
    if (settings_.viewer) settings_.viewer(picture);
    return true;
  }

  // A reference, so the settings must outlive the player.
  const DecodeSettings& settings_;
  InstanceDecoPtr decoder_;
  std::vector<uint8_t> packed_;
  DecodedPicture viewed_;
  DecodedStream stream_;
};

}  // namespace

DecodedStream DecodeStream(std::span<const uint8_t> annex_b, const DecodeSettings& settings) {
  return DecodeSamples(SplitIntoSamples(annex_b), settings);
}

std::optional<SeiBufferingPeriod> FirstBufferingPeriod(std::span<const uint8_t> annex_b) {
  std::istringstream input(std::string(annex_b.begin(), annex_b.end()));
  AnnexBReader reader(input);
  ParameterSetTable sets;
  while (const std::optional<EscapedUnit> unit = reader.Next()) {
    const std::vector<uint8_t> rbsp = Unescaped(*unit);
    const NalUnitType type = NalUnitTypeOf(rbsp);
    // A buffering-period message can be parsed only with its SPS, which gives the length of the
    // delay fields, so these sets are stored on the way.
    if (type == NalUnitType::kSps && Failed(sets.StoreSeqParamSet(rbsp))) return std::nullopt;
    if (type != NalUnitType::kSei) continue;
    BitReader bits(rbsp);
    SeiState state;
    if (Failed(Pull_SEI_Messages(bits, sets, state))) return std::nullopt;
    return state.bufferingPeriod;
  }
  return std::nullopt;
}

std::vector<Sample> SplitIntoSamples(std::span<const uint8_t> annex_b) {
  std::istringstream input(std::string(annex_b.begin(), annex_b.end()));
  SampleStream stream(input);
  std::vector<Sample> samples;
  while (std::optional<Sample> sample = stream.Next()) samples.push_back(std::move(*sample));
  return samples;
}

DecodedStream DecodeSamples(std::span<const Sample> samples, const DecodeSettings& settings) {
  Player player(settings);
  for (const Sample& sample : samples) player.Play(sample);
  return player.Finish();
}

void ShortenUnderSanitizers(std::vector<Sample>& samples) {
  constexpr size_t kLeastSamples = 3;  // Enough for an I, a P and a B picture.
  int macroblocks_left = kMacroblockBudget;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].picture) macroblocks_left -= samples[i].picture->sps.PicSizeInMbs();
    // The sample that overdraws the budget is dropped with all after it. With 1500 macroblocks and
    // pictures of 396, three leave 312 and the fourth would leave -84, so three stay. Shrinking
    // the vector also ends the loop.
    if (macroblocks_left < 0 && i >= kLeastSamples) samples.resize(i);
  }
}

}  // namespace jvt::test
