/*
 * Writes small H.264 streams bit by bit, so that tests know each decoded sample beforehand.
 * Parameter sets and slices are put together with one bit writer and must agree on field widths: a
 * change to the SPS can change what a slice header has to contain. Slices are escaped before they
 * are framed, while parameter sets go into the avcC record raw.
 */
#include "flat_stream.h"

#include <gtest/gtest.h>

#include <bit>

#include "common/annex_b.h"
#include "component/avc_config.h"

namespace jvt::test {
namespace {

class Bits {
 public:
  Bits& U(int count, uint32_t value) {
    for (int bit = count - 1; bit >= 0; --bit, ++used_) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= (value >> bit & 1) << (7 - used_ % 8);
    }
    return *this;
  }
  // Writing w significant bits in 2w - 1 places supplies the leading zeros: 3 becomes 4, or 00100.
  // Values must stay below 65535, or the shift in U would reach 32.
  Bits& Ue(uint32_t value) { return U(2 * std::bit_width(value + 1) - 1, value + 1); }
  // After 13 bits this adds 3, and on a byte boundary none.
  Bits& Align() { return U(-used_ & 7, 0); }
  Bytes Finish() { return U(1, 1).bytes_; }

 private:
  Bytes bytes_;
  int used_ = 0;
};

EscapedUnit FlatSlice(const FlatPicture& picture, int mb) {
  const bool idr = picture.type == 'I', b = picture.type == 'B';
  Bits bits;
  bits.U(8, idr ? 0x65
            : b ? 0x01
                : 0x41)
      .Ue(mb)
      .Ue(idr ? 2
          : b ? 6
              : 0)
      .Ue(0)
      .U(4, picture.frameNum);
  if (idr) bits.Ue(0);
  // Only the low four bits are kept, as with frameNum, so 18 is written as 2.
  bits.U(4, picture.poc);
  if (b) bits.U(1, 1);     // Spatial direct prediction.
  bits.U(idr ? 2 : 3, 0);  // No list overrides, reordering or marking commands.
  bits.Ue(0).Ue(1);        // slice_qp_delta; no deblocking.
  const auto luma = picture.luma[mb];
  if (!idr) bits.Ue(luma ? 0 : 1);  // mb_skip_run
  if (luma) {
    bits.Ue(idr ? 25 : b ? 48 : 30).Align();  // I_PCM
    for (int i = 0; i < 384; ++i) bits.U(8, i < 256 ? *luma : 128);
  }
  const Bytes unit = bits.Finish();
  // Room for the worst case comes first, then the unit shrinks to what was written.
  EscapedUnit escaped(MaxEscapedSize(unit.size()));
  escaped.resize(WriteEscapedNalUnit(unit, escaped.data()));
  return escaped;
}

}  // namespace

Bytes FlatSps(const FlatFormat& format) {
  Bits bits;
  bits.U(8, 0x67).U(8, 77).U(8, 0).U(8, 30).Ue(0);  // Main profile, level 3.
  bits.Ue(0).Ue(0).Ue(0).Ue(2).U(1, 0);             // Counts of four bits; two references.
  bits.Ue(format.widthInMbs - 1).Ue(0).U(2, 3);     // Frames only.
  bits.U(1, 1).Ue(format.cropLeft).Ue(0).Ue(0).Ue(format.cropBottom);
  bits.U(1, 1).U(1, 1).U(8, 14).U(1, 0);  // VUI: aspect_ratio_idc 14.
  bits.U(1, 1).U(3, 2).U(1, format.fullRange).U(1, format.describesColour);  // video_format 2.
  if (format.describesColour) bits.U(8, 6).U(8, 6).U(8, 5);
  // The six zeros switch off the remaining optional parts of the VUI.
  return bits.U(6, 0).Finish();
}

// CAVLC, one reference in each list, deblocking controlled by the slices.
Bytes FlatPps() { return {0x68, 0xCE, 0x3C, 0x80}; }

Bytes FlatAvcC(const FlatFormat& format, NalFraming framing) {
  Bytes record;
  EXPECT_EQ(BuildAvcC(NalFraming::kRaw, FlatSps(format), FlatPps(), framing, record), Result::kOk);
  return record;
}

Bytes FlatSample(const FlatPicture& picture, NalFraming framing) {
  std::vector<EscapedUnit> slices;
  for (size_t mb = 0; mb < picture.luma.size(); ++mb) slices.push_back(FlatSlice(picture, mb));
  return FrameSample(slices, framing);
}

}  // namespace jvt::test
