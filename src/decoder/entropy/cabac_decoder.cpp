/*
 * Feeds the arithmetic decoder from a bit reader, 32 bits at a time, and hands the position back.
 * Starting aligns the reader and fills the engine, refills follow as the bins use bits up, and
 * stopping moves the reader past the bits consumed.
 */
#include "decoder/entropy/cabac_decoder.h"

#include "core/bits.h"

namespace jvt {
namespace {

uint32_t FetchWord(CabacInput& input) {
  const size_t first = input.fetched;
  input.fetched += 4;
  if (input.fetched <= input.bytes.size()) return LoadBigEndian32(input.bytes.data() + first);
  uint32_t word = 0;
  for (size_t i = first; i < input.fetched; ++i) {
    word = word << 8 | (i < input.bytes.size() ? input.bytes[i] : 0);
  }
  return word;
}

// The next 32 bits with the marker behind them.
uint64_t FetchMarkedWord(CabacInput& input) { return uint64_t{FetchWord(input)} << 1 | 1; }

}  // namespace

void CabacStartDecoder(CabacDecoder& decoder, BitReader& reader) {
  reader.AlignToByte();
  decoder.badValue = false;
  decoder.input = {.bytes = reader.RemainingBytes()};
  decoder.engine = {.range = uint64_t{kCabacInitialRange} << CabacEngine::kScale,
                    .offset = FetchMarkedWord(decoder.input)
                              << (CabacEngine::kScale + kCabacRangeBits - 33),
                    .input = &decoder.input};
}

void CabacStopDecoder(const CabacDecoder& decoder, BitReader& reader) {
  reader.SkipBits(CabacBitsRead(decoder));
}

// Needs the marker at bit 32 or above. A marker at bit 34 gives way to the new word's top bit, and
// the new marker lands on bit 2.
uint64_t CabacRefill(uint64_t offset, CabacInput& input) {
  const int marker = std::countr_zero(offset);
  return (offset & (offset - 1)) | FetchMarkedWord(input) << (marker - 32);
}

}  // namespace jvt
