// Drives the decoder library as a host would: open, then peek, push and copy out, sample by sample.
//
// The input is an Annex B stream, so that any stream is a seed. Its last bytes also pick the
// settings, which thus survive most mutations.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "common/annex_b.h"
#include "decoder/decoder_library.h"
#include "platform/processor.h"
#include "support/allocation_watch.h"

namespace jvt {
namespace {

// A few bytes can ask for gigabytes of pictures and minutes of concealment; neither is a fault.
constexpr int kMaxPictureMbs = 400;
constexpr int kMacroblockBudget = 1200;

struct Settings {
  explicit Settings(size_t entropy) {
    const auto draw = [&entropy](size_t choices) {
      return static_cast<int>(std::exchange(entropy, entropy / choices) % choices);
    };
    form = draw(3) == 0 ? KernelForm::kPlain : KernelForm::kSse2;
    threadCount = draw(5) == 0 ? 3 : 1;
    framing = kFramings[draw(kFramings.size())];
    outputDelay = draw(7) == 0 ? 40 : draw(4);
    if (draw(8) == 0) failingAllocation = draw(150);
    reframed = draw(11) != 0;
  }

  static constexpr std::array kFramings = {NalFraming::kStartCodes, NalFraming::kTaggedSlices,
                                           NalFraming::kLength1, NalFraming::kLength2,
                                           NalFraming::kLength4};
  KernelForm form;
  int threadCount;
  NalFraming framing;
  bool reframed;    // If not, the splitter for `framing` gets the bytes as they come.
  int outputDelay;  // In pictures. The longest overfills the reference store.
  int64_t failingAllocation = test::AllocationWatch::kNever;
};

std::vector<EscapedUnit> SplitUnits(std::span<const uint8_t> stream) {
  std::vector<EscapedUnit> units;
  while (!stream.empty()) {
    const size_t end = FindStartCode(stream);
    const auto unit = TrimTrailingZeros(stream.first(end));
    if (!unit.empty()) units.emplace_back(unit.begin(), unit.end());
    stream = stream.subspan(std::min(end + 3, stream.size()));
  }
  return units;
}

std::vector<uint8_t> FirstOfType(std::span<const EscapedUnit> units, NalUnitType type) {
  const auto found = std::ranges::find(units, type, NalUnitTypeOf);
  return found == units.end() ? std::vector<uint8_t>() : Unescaped(*found);
}

std::vector<uint8_t> MakeSample(std::span<EscapedUnit> units, const Settings& settings) {
  if (!settings.reframed) {
    std::vector<uint8_t> sample;
    for (const EscapedUnit& unit : units) sample.insert(sample.end(), unit.begin(), unit.end());
    return sample;
  }
  for (EscapedUnit& unit : units) {
    if (settings.framing == NalFraming::kLength1 && unit.size() > UINT8_MAX) unit.resize(UINT8_MAX);
  }
  return FrameSample(units, settings.framing);
}

// A sample runs up to the second slice with first_mb_in_slice 0. Where slices come in arbitrary
// order, that mixes those of two pictures, which the decoder must stand as well.
std::vector<std::vector<uint8_t>> MakeSamples(std::span<EscapedUnit> units,
                                              const Settings& settings) {
  const auto starts_at_top = [](const EscapedUnit& unit) {
    return IsSlice(NalUnitTypeOf(unit)) && unit.size() > 1 && unit[1] >= 0x80;
  };
  std::vector<std::vector<uint8_t>> samples;
  for (auto begin = units.begin(); begin != units.end();) {
    auto end = std::find_if(begin, units.end(), starts_at_top);
    if (end != units.end()) end = std::find_if(end + 1, units.end(), starts_at_top);
    samples.push_back(MakeSample({begin, end}, settings));
    begin = end;
  }
  return samples;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

// `packed` is exactly as large as the opening SPS says, so that any overrun shows.
bool CopyOut(InstanceDeco& decoder, uint32_t id, const PictureWindow& opened,
             std::span<uint8_t> packed) {
  OutputPictureDesc desc = {.base = packed.data(), .rowBytes = 2 * opened.width};
  const bool written =
      JVTLibDecoGetPicture(decoder, id, id % 5 == 1, id % 7 == 6 ? nullptr : &desc, nullptr);
  if (id % 7 != 6)
    Require(desc.window.width == opened.width && desc.window.height == opened.height);
  return written;
}

void Decode(std::span<const uint8_t> stream, const Settings& settings) {
  std::vector<EscapedUnit> units = SplitUnits(stream);
  const std::vector<uint8_t> sps = FirstOfType(units, NalUnitType::kSps);
  const std::vector<uint8_t> pps = FirstOfType(units, NalUnitType::kPps);
  OutputGeometry geometry;
  if (Failed(JVTLibDecoParseSPS(sps, geometry))) return;
  const PictureWindow& window = geometry.window;
  const int picture_mbs = window.width * window.height / 256;
  if (picture_mbs > kMaxPictureMbs) return;

  std::vector<std::vector<uint8_t>> samples = MakeSamples(units, settings);
  samples.resize(std::min<size_t>(samples.size(), kMacroblockBudget / picture_mbs));
  std::vector<std::vector<uint8_t>> peeked_samples = samples;  // A peek alters its sample.
  std::vector<uint8_t> packed(2 * window.width * window.height);

  const ScopedKernelForm form(settings.form);
  const test::AllocationWatch watch(settings.failingAllocation);
  InstanceDecoPtr decoder;
  const DecoOptions options = kDecoOptionReportRefreshed | kDecoOptionReportSkipped;
  if (Failed(JVTLibDecoOpen(sps, pps, settings.threadCount, options, decoder))) return;
  for (uint32_t id = 0; id < samples.size(); ++id) {
    PeekedSlice slice;
    (void)JVTLibDecoPeekSliceType(*decoder, settings.framing, peeked_samples[id], slice);
    const Result pushed = JVTLibDecoPushSample(*decoder, id, settings.framing, samples[id]);
    Require(!Failed(pushed) || watch.HasFailedOne());
    for (const uint16_t first_mb : RefreshedSlices(*decoder)) Require(first_mb < picture_mbs);
    for (const uint16_t first_mb : SkippedSlices(*decoder)) Require(first_mb < picture_mbs);
    if (static_cast<int>(id) >= settings.outputDelay) CopyOut(*decoder, id, window, packed);
  }
  while (CopyOut(*decoder, 0, window, packed)) continue;
}

}  // namespace
}  // namespace jvt

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t entropy = 0;
  if (size < sizeof(entropy)) return 0;
  std::memcpy(&entropy, data + size - sizeof(entropy), sizeof(entropy));
  jvt::Decode({data, size}, jvt::Settings(entropy));
  return 0;
}
