// The NAL units of an Annex B byte stream, one at a time, and their way back into a sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <vector>

#include "core/nal_units.h"

namespace jvt {

// As in the stream: header byte first, with its emulation-prevention bytes. Never empty.
using EscapedUnit = std::vector<uint8_t>;

// Holds one unit and one chunk of input at a time. Bytes before the first start code are skipped.
// A read error ends the stream; the caller finds it in `input`.
class AnnexBReader {
 public:
  // Twice a level 5.1 picture of I_PCM macroblocks. A longer unit is cut there.
  static constexpr size_t kMaxUnitBytes = size_t{32} << 20;

  explicit AnnexBReader(std::istream& input) : input_(input) {}

  // Nothing at the end of the stream.
  std::optional<EscapedUnit> Next();

 private:
  // Appends to `unit` what comes before the next start code; false if the stream ends first.
  bool ReadToStartCode(EscapedUnit& unit);
  bool Refill();

  std::istream& input_;
  std::vector<uint8_t> chunk_;
  size_t consumed_ = 0;   // Of the chunk.
  bool in_unit_ = false;  // A start code has been passed, and what follows it is unread.
  bool started_ = false;
};

// `unit`, or the start of one, without its emulation-prevention bytes.
std::vector<uint8_t> Unescaped(std::span<const uint8_t> unit);

// One sample of `units`. In a framing with length prefixes every unit must fit its prefix.
std::vector<uint8_t> FrameSample(std::span<const EscapedUnit> units, NalFraming framing);
// The same in place of what `sample` held, in the room that it has already.
void FrameSample(std::span<const EscapedUnit> units, NalFraming framing,
                 std::vector<uint8_t>& sample);

// Append to a byte stream: a unit without its emulation-prevention bytes, and the units of a sample
// with four-byte lengths. The second answers false if the lengths do not add up.
void AppendUnitToStream(std::span<const uint8_t> unescaped, std::vector<uint8_t>& stream);
bool AppendSampleToStream(std::span<const uint8_t> sample, std::vector<uint8_t>& stream);

}  // namespace jvt
