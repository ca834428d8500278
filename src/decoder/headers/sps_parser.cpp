/*
 * Reads a sequence parameter set, the record that fixes field widths and picture size for the
 * slices that refer to it. PullParamSetSPS works through the syntax in order and stops at the
 * first feature it does not support. Range errors gather in HeaderReader until in.Check(), which
 * is called before a decision or a change of reader depends on the values. The VUI at the end is
 * either parsed from the same BitReader or filled in from the level and picture size read before.
 */
#include "decoder/headers/sps_parser.h"

#include <algorithm>

#include "core/block_geometry.h"
#include "core/level_limits.h"
#include "decoder/headers/header_reader.h"
#include "decoder/headers/vui_parser.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

constexpr const char* kParser = "PullParamSetSPS";
// Up to 12 + 4 = 16 bits for frame_num and for pic_order_cnt_lsb.
constexpr int kMaxLog2Minus4 = 12;
constexpr int kMaxPicSizeInMbs = kHighestLevel.maxFs;

void PullProfileAndLevel(HeaderReader& in, SeqParamSet& sps) {
  sps.profile_idc = in.Bits(8);
  sps.constraint_set0_flag = in.Flag();
  sps.constraint_set1_flag = in.Flag();
  sps.constraint_set2_flag = in.Flag();
  sps.constraint_set3_flag = in.Flag();
  // These bits have to be consumed although their value is dropped, or level_idc would be read
  // from the wrong place.
  in.Bits(4);  // Reserved.
  sps.level_idc = in.Bits(8);
}

Result PullPocCycle(HeaderReader& in, SeqParamSet& sps) {
  sps.delta_pic_order_always_zero_flag = in.Flag();
  sps.offset_for_non_ref_pic = in.Se("offset_for_non_ref_pic");
  sps.offset_for_top_to_bottom_field = in.Se("offset_for_top_to_bottom_field");
  const uint32_t length = in.AnyUe();
  // Refused at once and not left to Check(), because the length bounds the writes to
  // offset_for_ref_frame just below.
  if (length > kMaxPocCycleLength) {
    return Refuse(
        Result::kBadData,
        "PullParamSetSPS: wrong SeqParamSet.num_ref_frames_in_pic_order_cnt_cycle number\n");
  }
  sps.num_ref_frames_in_pic_order_cnt_cycle = static_cast<int>(length);
  for (uint32_t i = 0; i < length; ++i) sps.offset_for_ref_frame[i] = in.Se("offset_for_ref_frame");
  return Result::kOk;
}

Result PullPictureNumbering(HeaderReader& in, SeqParamSet& sps) {
  sps.log2_max_frame_num_minus4 = in.Ue("log2_max_frame_num_minus4", kMaxLog2Minus4);
  // An unknown type is refused when a picture starts under it.
  sps.pic_order_cnt_type = in.Ue("pic_order_cnt_type", INT32_MAX);
  if (sps.pic_order_cnt_type == 0) {
    sps.log2_max_pic_order_cnt_lsb_minus4 =
        in.Ue("log2_max_pic_order_cnt_lsb_minus4", kMaxLog2Minus4);
  } else if (sps.pic_order_cnt_type == 1) {
    JVT_TRY(PullPocCycle(in, sps));
  }
  sps.num_ref_frames = in.Ue("num_ref_frames", kMaxNumRefFrames);
  sps.gaps_in_frame_num_value_allowed_flag = in.Flag();
  return Result::kOk;
}

void PullPictureSize(HeaderReader& in, SeqParamSet& sps) {
  sps.pic_width_in_mbs_minus1 = in.Ue("pic_width_in_mbs_minus1", kMaxPicSizeInMbs - 1);
  // Dividing by the width keeps the product, the whole picture, within kMaxPicSizeInMbs. A map
  // unit equals a macroblock row here, since field coding is refused later on.
  sps.pic_height_in_map_units_minus1 =
      in.Ue("pic_height_in_map_units_minus1", kMaxPicSizeInMbs / sps.PicWidthInMbs() - 1);
}

// The window keeps at least one pair of samples each way.
void PullCropping(HeaderReader& in, SeqParamSet& sps) {
  // Offsets count pairs of luma samples. For 68 macroblock rows, 1088 lines, `rows` is 543, and a
  // bottom offset of 4 removes 8 lines to leave 1080. The second offset of each direction gets
  // what the first has left over.
  const int columns = sps.PicWidthInMbs() * kMbSize / 2 - 1;
  const int rows = sps.PicHeightInMbs() * kMbSize / 2 - 1;
  sps.frame_crop_left_offset = in.Ue("frame_crop_left_offset", columns);
  sps.frame_crop_right_offset =
      in.Ue("frame_crop_right_offset", columns - sps.frame_crop_left_offset);
  sps.frame_crop_top_offset = in.Ue("frame_crop_top_offset", rows);
  sps.frame_crop_bottom_offset =
      in.Ue("frame_crop_bottom_offset", rows - sps.frame_crop_top_offset);
}

}  // namespace

bool HasExtendedSpsSyntax(int profile_idc) {
  // The search needs this list in ascending order, so a new profile must go in at its place.
  constexpr int kProfiles[] = {44, 83, 86, 100, 110, 118, 122, 128, 134, 135, 138, 139, 144, 244};
  return std::ranges::binary_search(kProfiles, profile_idc);
}

Result PullParamSetSPS(BitReader& reader, SeqParamSet& sps) {
  sps = {};
  JVT_TRY(PullNalHeader(reader, NalUnitType::kSps, kParser, "SPS"));
  HeaderReader in(reader, kParser);
  PullProfileAndLevel(in, sps);
  const uint32_t id = in.AnyUe();
  if (id > kMaxSpsId) {
    return Refuse(Result::kBadData, "PullParamSetSPS: thiss->seq_parameter_set_id too large\n");
  }
  // Stored before the profile is tested, so the id is known even when the result is kUnsupported.
  sps.seq_parameter_set_id = static_cast<int>(id);
  if (HasExtendedSpsSyntax(sps.profile_idc)) return Result::kUnsupported;

  JVT_TRY(PullPictureNumbering(in, sps));
  PullPictureSize(in, sps);
  sps.frame_mbs_only_flag = in.Flag();
  // Comes ahead of the test of the flag, so that a bad or truncated set is reported as kBadData
  // and not as field coding.
  JVT_TRY(in.Check());
  if (!sps.frame_mbs_only_flag) return Result::kUnsupported;

  sps.direct_8x8_inference_flag = in.Flag();
  sps.frame_cropping_flag = in.Flag();
  if (sps.frame_cropping_flag) PullCropping(in, sps);
  sps.vui_parameters_present_flag = in.Flag();
  // PullVuiParameters reads from the BitReader directly and does not report an early end, so
  // errors up to this point must be settled first. The default VUI also relies on a valid picture
  // size.
  JVT_TRY(in.Check());

  if (sps.vui_parameters_present_flag) {
    JVT_TRY(PullVuiParameters(reader, sps.vui));
  } else {
    SetDefaultVuiParameters(sps);
  }
  reader.SkipTrailingBits();
  return Result::kOk;
}

}  // namespace jvt
