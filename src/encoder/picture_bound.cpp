#include "encoder/picture_bound.h"

#include <algorithm>
#include <cstdint>

#include "encoder/entropy/bin_limit.h"
#include "encoder/entropy/slice_bound.h"
#include "encoder/slice_split.h"

namespace jvt {

// Each slice of m macroblocks is a unit of at most SliceNalUnitBytesBound.For(m) bytes before
// escaping, and MaxFramedUnitBytes of that in the framing; call their sum over the slices V.
//
// With CABAC the last slice may end in cabac_zero_words. They are added only while the slices'
// NumBytesInVclNALunits E is below the F bytes that the picture's bins ask for (H.264 7.4.2.10),
// and the fewest are added that reach F: the words take the VCL units to less than F + 3 escaped
// bytes, a word being 3. Unescaped, in the tagged framing, a word takes 2 bytes, and the raw
// bytes R <= E gain 2 ceil((F - E) / 3), which keeps R under F + 3 as well. Since F grows with
// the bins, the picture's VCL bytes are at most max(V, F(most bins) + 2) beside the framing's
// own prefixes and headers.
size_t MaxCodedPictureBytes(const compParams& params, NalFraming framing) {
  const int pic_size_in_mbs = params.WidthInMbs() * params.HeightInMbs();
  const std::vector<MbRange> slices =
      SplitIntoSlices(pic_size_in_mbs, params.slices, params.slcCPU);
  const size_t framing_bytes = UnitPrefixBytes(framing);

  const AffineBound slice_bytes = SliceNalUnitBytesBound(params);
  size_t vcl_bytes = 0;
  uint64_t bins = 0;
  for (const MbRange& slice : slices) {
    vcl_bytes += MaxFramedUnitBytes(framing, slice_bytes.For(slice.mbCount)) - framing_bytes;
    bins += MaxCabacSliceBins(slice.mbCount);
  }
  if (params.entropyCodingMode) {
    const uint64_t padded = MinVclBytesFor(bins, pic_size_in_mbs) + kEscapedCabacZeroWordBytes - 1;
    vcl_bytes = std::max<uint64_t>(vcl_bytes, padded);
  }

  size_t bytes = framing_bytes * slices.size() + vcl_bytes;
  const bool sei_written = framing != NalFraming::kTaggedSlices && framing != NalFraming::kRaw;
  if (params.writeVuiAndHrd && sei_written) {
    bytes += MaxFramedUnitBytes(framing, kMaxBufferingPeriodSeiBytes);
  }
  return bytes;
}

}  // namespace jvt
