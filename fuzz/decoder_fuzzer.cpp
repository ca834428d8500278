// Drives the decoder library as a host would: open, then peek, push and copy out, sample by sample.
//
// The input is an Annex B stream, so that any stream is a seed. Its last bytes also pick the
// settings, which thus survive most mutations.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "common/annex_b.h"
#include "decoder/decoder_library.h"
#include "platform/processor.h"
#include "require.h"
#include "stream_input.h"
#include "support/allocation_watch.h"

namespace jvt::test {
namespace {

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
  int64_t failingAllocation = AllocationWatch::kNever;
};

// `packed` is exactly as large as the opening SPS says, so that any overrun shows.
bool CopyOut(InstanceDeco& decoder, uint32_t id, const PictureWindow& opened,
             std::span<uint8_t> packed) {
  OutputPictureDesc desc = {.base = packed.data(), .rowBytes = 2 * opened.width};
  const bool written =
      JVTLibDecoGetPicture(decoder, id, id % 5 == 1, id % 7 == 6 ? nullptr : &desc, nullptr);
  if (id % 7 != 6) {
    Require(desc.window.width == opened.width && desc.window.height == opened.height,
            "the picture size has changed");
  }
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

  std::vector<std::vector<uint8_t>> samples =
      MakeSamples(units, settings.framing, settings.reframed);
  samples.resize(std::min<size_t>(samples.size(), kMacroblockBudget / picture_mbs));
  std::vector<std::vector<uint8_t>> peeked_samples = samples;  // A peek alters its sample.
  std::vector<uint8_t> packed(2 * window.width * window.height);

  const ScopedKernelForm form(settings.form);
  const AllocationWatch watch(settings.failingAllocation);
  InstanceDecoPtr decoder;
  const DecoOptions options = kDecoOptionReportRefreshed | kDecoOptionReportSkipped;
  if (Failed(JVTLibDecoOpen(sps, pps, settings.threadCount, options, decoder))) return;
  for (uint32_t id = 0; id < samples.size(); ++id) {
    PeekedSlice slice;
    (void)JVTLibDecoPeekSliceType(*decoder, settings.framing, peeked_samples[id], slice);
    const Result pushed = JVTLibDecoPushSample(*decoder, id, settings.framing, samples[id]);
    Require(!Failed(pushed) || watch.HasFailedOne(), "a sample is refused");
    for (const auto slices :
         {InstanceDeco__Get_RefreshedSlices(*decoder), InstanceDeco__Get_SkippedSlices(*decoder)}) {
      for (const uint16_t first_mb : slices) Require(first_mb < picture_mbs, "no such slice");
    }
    if (static_cast<int>(id) >= settings.outputDelay) CopyOut(*decoder, id, window, packed);
  }
  while (CopyOut(*decoder, 0, window, packed)) continue;
}

}  // namespace
}  // namespace jvt::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t entropy = 0;
  if (size < sizeof(entropy)) return 0;
  std::memcpy(&entropy, data + size - sizeof(entropy), sizeof(entropy));
  jvt::test::Decode({data, size}, jvt::test::Settings(entropy));
  return 0;
}
