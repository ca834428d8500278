/*
 * Derives the top and bottom order counts of a picture from its slice header, by one of three
 * methods that the sequence parameters select. PocState links the pictures, so they must pass
 * through in decoding order, once each. Type 0 extends the coded low bits from the latest
 * reference picture, while types 1 and 2 build on a frame number with its wraps undone.
 */
#include "core/store/picture_order.h"

#include <algorithm>
#include <cstdint>

namespace jvt {
namespace {

// Sums are formed without a sign, so that a hostile stream wraps them instead of overflowing.
using Count = uint32_t;

void SetFieldOrderCnts(Count top, Count bottom, PocState& state) {
  state.topFieldOrderCnt = static_cast<int>(top);
  state.bottomFieldOrderCnt = static_cast<int>(bottom);
  // Compared as signed values: a count of -2 has to come before 0, but as a Count it would be
  // huge.
  state.gopPoc = std::min(state.topFieldOrderCnt, state.bottomFieldOrderCnt);
}

void BufMgtDecodePocType0(const SliceHeader& header, const SeqParamSet& sps, PocState& state) {
  const int max_lsb = sps.MaxPicOrderCntLsb();
  const int step = header.pic_order_cnt_lsb - state.prevPicOrderCntLsb;
  Count msb = state.prevPicOrderCntMsb;
  // A jump of half the range or more means that the low bits wrapped. With max_lsb 16, going from
  // 14 to 2 is a step of -12, so msb grows by 16 and the count is 18; from 2 to 14 it shrinks by
  // 16 and gives -2.
  if (step <= -max_lsb / 2) msb += max_lsb;
  if (step > max_lsb / 2) msb -= max_lsb;

  const Count top = msb + header.pic_order_cnt_lsb;
  SetFieldOrderCnts(top, top + header.delta_pic_order_cnt_bottom, state);
  if (header.IsReference()) {
    state.prevPicOrderCntMsb = static_cast<int>(msb);
    state.prevPicOrderCntLsb = header.pic_order_cnt_lsb;
  }
}

// FrameNumOffset + frame_num: the frame number without its wraps.
Count AdvanceFrameNum(const SliceHeader& header, const SeqParamSet& sps, PocState& state) {
  Count offset = state.prevFrameNumOffset;
  // A smaller frame_num means a wrap: with MaxFrameNum 16, 15 followed by 1 yields 17. Unlike in
  // type 0, non-reference pictures update the state too.
  if (header.frame_num < state.prevFrameNum) offset += sps.MaxFrameNum();
  state.prevFrameNumOffset = static_cast<int>(offset);
  state.prevFrameNum = header.frame_num;
  return offset + header.frame_num;
}

// expectedPicOrderCnt of the `abs_frame_num`-th reference frame.
Count ExpectedPoc(Count abs_frame_num, const SeqParamSet& sps) {
  const Count cycle = sps.num_ref_frames_in_pic_order_cnt_cycle;
  if (cycle == 0 || abs_frame_num == 0) return 0;
  const auto sum_of_offsets = [&](Count count) {
    Count sum = 0;
    for (Count i = 0; i < count; ++i) sum += sps.offset_for_ref_frame[i];
    return sum;
  };
  const Count index = abs_frame_num - 1;
  // Whole cycles plus the started one. For offsets 2 and 4, frame 5 has index 4: two cycles of 6,
  // plus 2, make 14.
  return index / cycle * sum_of_offsets(cycle) + sum_of_offsets(index % cycle + 1);
}

void BufMgtDecodePocType1(const SliceHeader& header, const SeqParamSet& sps, PocState& state) {
  Count abs_frame_num = AdvanceFrameNum(header, sps, state);
  // A non-reference picture builds on the reference frame before it; the test for 0 keeps the
  // unsigned number from wrapping.
  if (!header.IsReference() && abs_frame_num > 0) --abs_frame_num;

  Count top = ExpectedPoc(abs_frame_num, sps) + header.delta_pic_order_cnt[0];
  if (!header.IsReference()) top += sps.offset_for_non_ref_pic;
  SetFieldOrderCnts(top, top + sps.offset_for_top_to_bottom_field + header.delta_pic_order_cnt[1],
                    state);
}

void BufMgtDecodePocType2(const SliceHeader& header, const SeqParamSet& sps, PocState& state) {
  const Count frame = AdvanceFrameNum(header, sps, state);
  // Output follows decoding order: frame 3 counts 6 as a reference and 5 otherwise.
  const Count count = header.IsIdr() ? 0 : 2 * frame - (header.IsReference() ? 0 : 1);
  SetFieldOrderCnts(count, count, state);
}

}  // namespace

Result BufMgtDecodePoc(const SliceHeader& header, const SeqParamSet& sps, PocState& state) {
  switch (sps.pic_order_cnt_type) {
    case 0:
      BufMgtDecodePocType0(header, sps, state);
      return Result::kOk;
    case 1:
      BufMgtDecodePocType1(header, sps, state);
      return Result::kOk;
    case 2:
      BufMgtDecodePocType2(header, sps, state);
      return Result::kOk;
    default:
      return Result::kUnsupported;
  }
}

PocState PocStateAfterReset(const PocState& state) {
  // Shifting by the smaller count keeps the distance between the fields: 12 and 10 become 2 and 0.
  // The fields not set here restart at zero.
  const Count shift = state.gopPoc;
  PocState after;
  SetFieldOrderCnts(state.topFieldOrderCnt - shift, state.bottomFieldOrderCnt - shift, after);
  // Only a count that has wrapped is negative here.
  after.prevPicOrderCntLsb = std::max(after.topFieldOrderCnt, 0);
  return after;
}

}  // namespace jvt
