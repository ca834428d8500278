/*
 * Reads the optional VUI of an SPS, or makes one up from the level when none is coded.
 * PullVuiParameters calls one function per part, in the order of the syntax; a part starts with a
 * presence flag, and its fields are read even where the decoder has no use for them, since the
 * next part begins right behind. NAL and VCL HRD parameters share one record, whose lengths the
 * SEI parser needs for its timing messages. SetDefaultVuiParameters replaces the whole record
 * instead.
 */
#include "decoder/headers/vui_parser.h"

#include "core/level_limits.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// Reads the flag of an optional part, and says so if the part is there.
bool PullIgnoredPartFlag(BitReader& reader, const char* name) {
  // The notice does not replace the parsing: a caller that gets true must still read the part's
  // fields to stay in step.
  const bool present = reader.ReadFlag();
  if (present) Diagnose("%s is not supported\n", name);
  return present;
}

void PullAspectRatio(BitReader& reader, VuiParameters& vui) {
  vui.aspect_ratio_info_present_flag =
      PullIgnoredPartFlag(reader, "aspect_ratio_info_present_flag");
  if (!vui.aspect_ratio_info_present_flag) return;
  vui.aspect_ratio_idc = reader.ReadBits(8);
  // The sample aspect ratio is coded as two 16-bit numbers for this one index; the other values
  // carry nothing more.
  if (vui.aspect_ratio_idc != kExtendedSar) return;
  vui.sar_width = reader.ReadBits(16);
  vui.sar_height = reader.ReadBits(16);
}

void PullOverscan(BitReader& reader, VuiParameters& vui) {
  vui.overscan_info_present_flag = PullIgnoredPartFlag(reader, "overscan_info_present_flag");
  if (vui.overscan_info_present_flag) vui.overscan_appropriate_flag = reader.ReadFlag();
}

void PullVideoSignalType(BitReader& reader, VuiParameters& vui) {
  vui.video_signal_type_present_flag =
      PullIgnoredPartFlag(reader, "video_signal_type_present_flag");
  if (!vui.video_signal_type_present_flag) return;
  vui.video_format = reader.ReadBits(3);
  vui.video_full_range_flag = reader.ReadFlag();
  vui.colour_description_present_flag = reader.ReadFlag();
  // The three colour codes have a flag of their own within the part, so a signal type can be
  // present without them.
  if (!vui.colour_description_present_flag) return;
  vui.colour_primaries = reader.ReadBits(8);
  vui.transfer_characteristics = reader.ReadBits(8);
  vui.matrix_coefficients = reader.ReadBits(8);
}

void PullChromaLocation(BitReader& reader, VuiParameters& vui) {
  vui.chroma_loc_info_present_flag = PullIgnoredPartFlag(reader, "chroma_loc_info_present_flag");
  if (!vui.chroma_loc_info_present_flag) return;
  vui.chroma_sample_loc_type_top_field = reader.ReadUe();
  vui.chroma_sample_loc_type_bottom_field = reader.ReadUe();
}

void PullTiming(BitReader& reader, VuiParameters& vui) {
  vui.timing_info_present_flag = PullIgnoredPartFlag(reader, "timing_info_present_flag");
  if (!vui.timing_info_present_flag) return;
  vui.num_units_in_tick = reader.ReadBits(32);
  vui.time_scale = reader.ReadBits(32);
  vui.fixed_frame_rate_flag = reader.ReadFlag();
}

// `kind` is "nal" or "vcl".
Result PullHrdParameters(BitReader& reader, const char* kind, bool& present, HrdParameters& hrd) {
  // The flag is stored through the reference even when clear. `hrd` is then left alone, so NAL
  // parameters survive if no VCL ones follow.
  present = reader.ReadFlag();
  if (!present) return Result::kOk;
  Diagnose("conformance to received %s_hrd_parameters is not tested\n", kind);
  const uint32_t cpb_cnt_minus1 = reader.ReadUe();
  // The value is a count minus 1, so kMaxCpbCount itself is already too many. The test must come
  // before the loop below, which uses the count to index the arrays.
  if (cpb_cnt_minus1 >= kMaxCpbCount) {
    return Refuse(Result::kBadData, "PullVuiParameters: cpb_cnt_minus1 out of range\n");
  }
  // Assigning a new record clears what a former call left. If both kinds are present, the VCL
  // parameters replace the NAL ones entirely.
  hrd = {.cpb_cnt_minus1 = static_cast<int>(cpb_cnt_minus1)};
  hrd.bit_rate_scale = reader.ReadBits(4);
  hrd.cpb_size_scale = reader.ReadBits(4);
  for (int i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
    hrd.bit_rate_value_minus1[i] = reader.ReadUe();
    hrd.cpb_size_value_minus1[i] = reader.ReadUe();
    hrd.cbr_flag[i] = reader.ReadFlag();
  }
  // Five bits give 0 to 31, so the three delays are 1 to 32 bits long. time_offset_length has no
  // minus 1, and its 0 means that timestamps carry no offset.
  hrd.initial_cpb_removal_delay_length_minus1 = reader.ReadBits(5);
  hrd.cpb_removal_delay_length_minus1 = reader.ReadBits(5);
  hrd.dpb_output_delay_length_minus1 = reader.ReadBits(5);
  hrd.time_offset_length = reader.ReadBits(5);
  return Result::kOk;
}

void PullBitstreamRestriction(BitReader& reader, VuiParameters& vui) {
  vui.bitstream_restriction_flag = PullIgnoredPartFlag(reader, "bitstream_restriction_flag");
  if (!vui.bitstream_restriction_flag) return;
  // These limits are recorded as coded, without a range check, so code that comes to use them has
  // to check them first.
  vui.motion_vectors_over_pic_boundaries_flag = reader.ReadFlag();
  vui.max_bytes_per_pic_denom = reader.ReadUe();
  vui.max_bits_per_mb_denom = reader.ReadUe();
  vui.log2_max_mv_length_horizontal = reader.ReadUe();
  vui.log2_max_mv_length_vertical = reader.ReadUe();
  vui.num_reorder_frames = reader.ReadUe();
  vui.max_dec_frame_buffering = reader.ReadUe();
}

// `thousands` x 1000 as a value_minus1 in units of `unit`, to the nearest.
constexpr uint32_t ValueMinus1(uint32_t thousands, uint32_t unit) {
  // Adding half a unit before the division rounds to the nearest: 64 in units of 64 gives 64032 /
  // 64 = 1000, so 999, and 10 gives 10032 / 64 = 156, so 155. `thousands` must be large enough for
  // at least one unit, or the subtraction wraps around, and the product must fit 32 bits.
  return (1000 * thousands + unit / 2) / unit - 1;
}

}  // namespace

Result PullVuiParameters(BitReader& reader, VuiParameters& vui) {
  PullAspectRatio(reader, vui);
  PullOverscan(reader, vui);
  PullVideoSignalType(reader, vui);
  PullChromaLocation(reader, vui);
  PullTiming(reader, vui);
  // Of the parts, just these two can fail. The others have no Result, so a reader that has run out
  // goes unreported here.
  JVT_TRY(PullHrdParameters(reader, "nal", vui.nal_hrd_parameters_present_flag, vui.hrd));
  JVT_TRY(PullHrdParameters(reader, "vcl", vui.vcl_hrd_parameters_present_flag, vui.hrd));
  // One flag serves both kinds and is coded if at least one is present. Reading it twice or
  // leaving it out would shift pic_struct_present_flag and the rest.
  if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag) {
    vui.low_delay_hrd_flag = reader.ReadFlag();
  }
  vui.pic_struct_present_flag = reader.ReadFlag();
  PullBitstreamRestriction(reader, vui);
  return Result::kOk;
}

void SetDefaultVuiParameters(SeqParamSet& sps) {
  constexpr uint32_t kBitRateUnit = 64;  // Bit/s.
  constexpr uint32_t kCpbSizeUnit = 80;  // Bits.
  // The constraint flag is needed along with level_idc: in the profiles that the SPS parser
  // accepts, level_idc 11 with constraint_set3_flag set means level 1b, not 1.1.
  const LevelLimits* level = FindLevelLimits(sps.level_idc, sps.constraint_set3_flag);
  if (!level) {
    Diagnose("\n\t->->->Bad level_idc = %d  <-<-<-\n", sps.level_idc);
    // From here on `level` is not null, so the limits below can be read without another test.
    level = &kHighestLevel;
  }
  // Depends on the level and on the picture size, so both must have been read into `sps`. Smaller
  // pictures allow more frames within the same level, up to the standard's cap of 16.
  const uint32_t frames = MaxDpbFrames(*level, sps.PicSizeInMbs());
  // The whole record is replaced, and members not named here go back to their defaults. The frame
  // count serves as both limits, so no lower reordering depth is assumed than the buffer allows.
  sps.vui = {.video_format = kUnspecifiedVideoFormat,
             .colour_primaries = kUnspecifiedColour,
             .transfer_characteristics = kUnspecifiedColour,
             .matrix_coefficients = kUnspecifiedColour,
             .motion_vectors_over_pic_boundaries_flag = true,
             .max_bytes_per_pic_denom = 2,
             .max_bits_per_mb_denom = 1,
             .log2_max_mv_length_horizontal = 16,
             .log2_max_mv_length_vertical = 16,
             .num_reorder_frames = frames,
             .max_dec_frame_buffering = frames,
             .hrd = {.bit_rate_value_minus1 = {ValueMinus1(level->maxBr, kBitRateUnit)},
                     .cpb_size_value_minus1 = {ValueMinus1(level->maxCpb, kCpbSizeUnit)},
                     .initial_cpb_removal_delay_length_minus1 = 23,
                     .cpb_removal_delay_length_minus1 = 23,
                     .dpb_output_delay_length_minus1 = 23,
                     .time_offset_length = 24}};
}

}  // namespace jvt
