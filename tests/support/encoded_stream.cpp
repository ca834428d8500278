/*
 * Encodes a clip into a stream and checks that stream by decoding it again. Passes over the same
 * clip are repeated until the encoder reports that it has finished, while a callback collects the
 * coded pictures; a failing call ends the work and its result is kept in the stream. For the
 * check, parameter sets and pictures are joined into Annex B, decoded, and compared with the
 * source by PSNR, which must agree with the figure that the encoder reported.
 */
#include "support/encoded_stream.h"

#include <cmath>
#include <iterator>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "control/instance_comp.h"
#include "control/options/option_parser.h"

namespace jvt::test {
namespace {

Result RunPass(tool::SequenceEncoder& encoder, std::span<const DecodedPicture> clip,
               const EncodePlan& plan) {
  JVT_TRY(encoder.BeginPass());
  for (int frame = 0; frame < std::ssize(clip); ++frame) {
    // Fetched anew for each frame, so what adjustRate changes in it does not carry over to the
    // next.
    rateParams rate = encoder.UsualRate();
    if (plan.adjustRate) plan.adjustRate(frame, rate);
    JVT_TRY(encoder.Encode(clip[frame].planes, rate));
    if (plan.drainAfter.contains(frame)) JVT_TRY(encoder.Drain());
  }
  return encoder.EndPass();
}

Result Encode(const compParams& params, std::span<const DecodedPicture> clip,
              const EncodePlan& plan, EncodedStream& stream) {
  // The callback writes into the caller's stream, which must outlive the encoder.
  tool::SequenceEncoder encoder(
      [&](const tool::CodedPicture& picture) { stream.pictures.push_back(picture); });
  JVT_TRY(encoder.Open(params));
  while (!encoder.Finished()) {
    JVT_TRY(RunPass(encoder, clip, plan));
    // Reached only if the pass succeeded, so a failed pass is not counted.
    ++stream.passes;
    if (!encoder.Finished() && plan.afterPass && plan.afterPass(encoder)) {
      JVT_TRY(encoder.OutputNow());
    }
  }
  stream.deblocksB = !encoder.instance().core->params.noLoopFiltB;
  return encoder.GetParameterSets(stream.parameterSets);
}

// Weighted as the encoder reports it.
double FramePsnr(const DecodedPicture& a, const DecodedPicture& b) {
  const auto plane_psnr = [&](size_t start, size_t size) {
    const auto first = a.planes.begin() + start;
    // The sum starts as int64_t because 33026 bytes with the largest difference, 255 squared or
    // 65025 each, already overflow 32 bits.
    const int64_t squares =
        std::inner_product(first, first + size, b.planes.begin() + start, int64_t{0}, std::plus(),
                           [](int x, int y) { return (x - y) * (x - y); });
    // Equal planes make the divisor zero, and the floating-point division then gives infinity.
    return 10 * std::log10(255.0 * 255.0 * size / squares);
  };
  const size_t luma = a.Luma().size(), chroma = luma / 4;
  // Luma weighs 4 and each chroma plane 1: with 42, 45 and 45 dB the result is (168 + 90) / 6 =
  // 43.
  return (4 * plane_psnr(0, luma) + plane_psnr(luma, chroma) + plane_psnr(luma + chroma, chroma)) /
         6;
}

bool MatchesReconstruction(const DecodedPicture& decoded, const DecodedPicture& source,
                           const FrameMetaData& meta) {
  const bool uncropped = decoded.width == source.width && decoded.height == source.height &&
                         source.width % kMbSize == 0 && source.height % kMbSize == 0;
  // Sizes that are not whole macroblocks pass without a comparison: a width of 72 leaves 8 over.
  if (!uncropped) return true;
  const double psnr = FramePsnr(decoded, source);
  // The equality test is needed for lossless pictures: both values are infinite, their difference
  // is NaN, and NaN is not below any limit.
  return psnr == meta.psnr || std::abs(psnr - meta.psnr) < 1e-4;
}

}  // namespace

compParams ParseOptions(const std::string& options, int width, int height, uint32_t frames) {
  // Width and height go in front as plain words. The string is split at white space and quotes
  // mean nothing, so no option value can hold a space.
  std::istringstream words(std::to_string(width) + " " + std::to_string(height) + " " + options);
  const std::vector<std::string> arguments(std::istream_iterator<std::string>(words), {});
  compParams params = {.numberOfFramesToEncode = frames,
                       .outputDataFormat = NalFraming::kStartCodes,
                       .calPSNR = false};
  if (Failed(ParseEncoderOptions(ParserMode::kLibrary, arguments, params))) {
    throw std::invalid_argument(options);
  }
  return params;
}

std::vector<uint8_t> EncodedStream::AnnexB() const {
  std::vector<uint8_t> annex_b = parameterSets;
  for (const tool::CodedPicture& picture : pictures) {
    // The units found below point into this copy, so it has to live until they are written.
    std::vector<uint8_t> sample = picture.bytes;
    NalUnitList units;
    // A stream that already has start codes is appended as it is; its unit list stays empty and
    // the loop below does nothing.
    if (framing == NalFraming::kStartCodes || Failed(SplitNalUnits(framing, sample, units))) {
      annex_b.insert(annex_b.end(), sample.begin(), sample.end());
    }
    for (const std::span<const uint8_t> unit : units) {
      const size_t start = annex_b.size();
      // Makes room for the worst case of escaping, then cuts back to the length really written.
      annex_b.resize(start + kStartCode.size() + MaxEscapedSize(unit.size()));
      annex_b.resize(start + WriteAnnexBNalUnit(unit, &annex_b[start]));
    }
  }
  return annex_b;
}

std::string EncodedStream::Types() const {
  std::string types(pictures.size(), '?');
  for (const tool::CodedPicture& picture : pictures) {
    // Pictures come in coding order and are put in display order here: K, P, B with display
    // indices 0, 2, 1 gives "KBP". An index that no picture has keeps its question mark, and one
    // past the end throws.
    types.at(picture.meta.displayIndex) =
        picture.meta.idrFlag ? 'K' : "PBI"[picture.meta.sliceType];
  }
  return types;
}

EncodedStream EncodeClip(compParams params, std::span<const DecodedPicture> clip,
                         const EncodePlan& plan) {
  // Several passes need the length beforehand, so the clip's own replaces whatever the caller set.
  if (IsMultiPassRequested(params)) params.numberOfFramesToEncode = clip.size();
  EncodedStream stream = {.framing = params.outputDataFormat};
  stream.result = Encode(params, clip, plan, stream);
  return stream;
}

std::string FindRoundTripFault(const EncodedStream& stream, std::span<const DecodedPicture> clip) {
  using std::to_string;
  if (Failed(stream.result)) return "error " + to_string(static_cast<int>(stream.result));
  if (stream.pictures.size() != clip.size()) return to_string(stream.pictures.size()) + " coded";
  if (clip.empty()) return "";
  const DecodedStream decoded = DecodeStream(stream.AnnexB());
  if (!decoded.Intact()) return "damaged";
  if (decoded.pictures.size() != clip.size())
    return to_string(decoded.pictures.size()) + " decoded";
  for (size_t i = 0; i < clip.size(); ++i) {
    // The decoded pictures are in display order, while sampleId indexes coding order. If I, P, B
    // were coded for display as I, B, P, decoded picture 1 has sampleId 2, and that entry's
    // displayIndex must be 1.
    const FrameMetaData& meta = stream.pictures.at(decoded.pictures[i].sampleId).meta;
    if (meta.displayIndex != i) return "picture " + to_string(i) + " is out of order";
    // Here the encoder's PSNR does not describe what a decoder shows, so only the order is
    // checked.
    if (meta.bFlag && !stream.deblocksB) continue;
    if (!MatchesReconstruction(decoded.pictures[i], clip[i], meta)) {
      return "picture " + to_string(i) + " differs from the encoder's";
    }
  }
  return "";
}

}  // namespace jvt::test
