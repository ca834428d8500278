/*
 * Cuts a byte stream into NAL units and frames units as samples or as a stream again. AnnexBReader
 * keeps a window of input: ReadToStartCode searches it and copies from it, and Refill extends it
 * when no start code is found. Next must pass the first start code before it can return units. The
 * free functions work on whole buffers and share no state with the reader.
 */
#include "common/annex_b.h"

#include <algorithm>
#include <cassert>

#include "core/bits.h"

namespace jvt {
namespace {

constexpr size_t kChunkBytes = 64 << 10;

void Append(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The value must fit the width. With width 4, 258 is written as 0, 0, 1, 2.
void AppendBigEndian(size_t value, size_t width, std::vector<uint8_t>& out) {
  assert(value >> 8 * width == 0);
  while (width-- > 0) out.push_back(static_cast<uint8_t>(value >> 8 * width));
}

}  // namespace

std::optional<EscapedUnit> AnnexBReader::Next() {
  if (!started_) {
    EscapedUnit leading;
    in_unit_ = ReadToStartCode(leading);
    started_ = true;
  }
  while (in_unit_) {
    EscapedUnit unit;
    in_unit_ = ReadToStartCode(unit);
    // Zeros before a start code are padding of the byte stream, not part of the unit. Two start
    // codes in a row leave an empty unit, which the loop skips.
    unit.resize(TrimTrailingZeros(std::span(unit)).size());
    if (!unit.empty()) return unit;
  }
  return std::nullopt;
}

// Copying stops at the size limit, but reading goes on: `consumed_` moves by the full count, so
// the rest of an overlong unit is dropped and the next unit starts at its own start code.
bool AnnexBReader::ReadToStartCode(EscapedUnit& unit) {
  const auto take = [&](size_t count) {
    Append(std::span(chunk_).subspan(consumed_, std::min(count, kMaxUnitBytes - unit.size())),
           unit);
    consumed_ += count;
  };
  do {
    const std::span<const uint8_t> rest = std::span(chunk_).subspan(consumed_);
    if (const size_t end = FindStartCode(rest); end < rest.size()) {
      take(end);
      consumed_ += kShortStartCodeBytes;
      return true;
    }
    // The last bytes may begin a start code that the next chunk completes.
    take(rest.size() - std::min(rest.size(), kShortStartCodeBytes - 1));
  } while (Refill());
  // At the end of the input no start code can be completed any more, so the bytes held back belong
  // to the unit.
  take(chunk_.size() - consumed_);
  return false;
}

// Moves the unread tail to the front, so that a start code split between two reads becomes
// contiguous. False means that nothing more could be read; a short last chunk still counts as
// progress.
bool AnnexBReader::Refill() {
  chunk_.erase(chunk_.begin(), chunk_.begin() + consumed_);
  consumed_ = 0;
  const size_t kept = chunk_.size();
  chunk_.resize(kept + kChunkBytes);
  input_.read(reinterpret_cast<char*>(&chunk_[kept]), kChunkBytes);
  chunk_.resize(kept + input_.gcount());
  return chunk_.size() > kept;
}

std::vector<uint8_t> Unescaped(std::span<const uint8_t> unit) {
  std::vector<uint8_t> bytes(unit.begin(), unit.end());
  bytes.resize(RemoveEmulationPrevention(bytes));
  return bytes;
}

std::vector<uint8_t> FrameSample(std::span<const EscapedUnit> units, NalFraming framing) {
  std::vector<uint8_t> sample;
  FrameSample(units, framing, sample);
  return sample;
}

void FrameSample(std::span<const EscapedUnit> units, NalFraming framing,
                 std::vector<uint8_t>& sample) {
  sample.clear();
  for (const EscapedUnit& unit : units) {
    if (framing == NalFraming::kTaggedSlices) {
      const std::vector<uint8_t> payload = Unescaped(unit);
      AppendBigEndian(kTaggedSliceHeaderBytes + payload.size(), sizeof(uint32_t), sample);
      Append(kSliceTag, sample);
      Append(payload, sample);
      continue;
    }
    if (framing == NalFraming::kStartCodes) {
      Append(kStartCode, sample);
    } else {
      AppendBigEndian(unit.size(), LengthPrefixBytes(framing), sample);
    }
    Append(unit, sample);
  }
}

void AppendUnitToStream(std::span<const uint8_t> unescaped, std::vector<uint8_t>& stream) {
  const size_t start = stream.size();
  // Makes room for the worst case of escaping, then cuts the buffer to what was written.
  stream.resize(start + kStartCode.size() + MaxEscapedSize(unescaped.size()));
  stream.resize(start + WriteAnnexBNalUnit(unescaped, &stream[start]));
}

bool AppendSampleToStream(std::span<const uint8_t> sample, std::vector<uint8_t>& stream) {
  constexpr size_t kPrefix = LengthPrefixBytes(NalFraming::kLength4);
  while (sample.size() >= kPrefix) {
    const size_t length = LoadBigEndian32(sample.data());
    // The loop condition keeps this subtraction from wrapping. A length of 5 with 4 bytes left is
    // refused, but units appended before it stay in `stream`.
    if (length > sample.size() - kPrefix) return false;
    Append(kStartCode, stream);
    Append(sample.subspan(kPrefix, length), stream);
    sample = sample.subspan(kPrefix + length);
  }
  // One to three bytes left over cannot hold a length, so they also give false.
  return sample.empty();
}

}  // namespace jvt
