/*
 * Cuts bytes at their start codes into units, then groups these into samples. MakeSamples divides
 * the list from SplitUnits into runs, and MakeSample joins each run, which can shorten the
 * caller's units in place.
 */
#include "stream_input.h"

#include <algorithm>

namespace jvt::test {
namespace {

std::vector<uint8_t> MakeSample(std::span<EscapedUnit> units, NalFraming framing, bool reframed) {
  if (!reframed) {
    std::vector<uint8_t> sample;
    for (const EscapedUnit& unit : units) sample.insert(sample.end(), unit.begin(), unit.end());
    return sample;
  }
  for (EscapedUnit& unit : units) {
    // A one-byte length field counts to 255 at most, so a unit of 300 bytes loses its last 45.
    if (framing == NalFraming::kLength1 && unit.size() > UINT8_MAX) unit.resize(UINT8_MAX);
  }
  return FrameSample(units, framing);
}

}  // namespace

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

std::vector<std::vector<uint8_t>> MakeSamples(std::span<EscapedUnit> units, NalFraming framing,
                                              bool reframed) {
  const auto starts_at_top = [](const EscapedUnit& unit) {
    // Exp-Golomb codes 0 as a single 1 bit, so first_mb_in_slice is 0 exactly when the byte after
    // the NAL header has its top bit set.
    return IsSlice(NalUnitTypeOf(unit)) && unit.size() > 1 && unit[1] >= 0x80;
  };
  std::vector<std::vector<uint8_t>> samples;
  for (auto begin = units.begin(); begin != units.end();) {
    auto end = std::find_if(begin, units.end(), starts_at_top);
    // Units ahead of the first such slice stay with it: SPS, PPS, top, top gives {SPS, PPS, top}
    // and {top}.
    if (end != units.end()) end = std::find_if(end + 1, units.end(), starts_at_top);
    samples.push_back(MakeSample({begin, end}, framing, reframed));
    begin = end;
  }
  return samples;
}

}  // namespace jvt::test
