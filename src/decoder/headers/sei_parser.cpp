/*
 * Splits an SEI NAL unit into messages and stores the fields of three payload types in a state
 * that outlives the unit. Pull_SEI_Messages reads type and size, cuts out the payload and gives it
 * to PullPayload, which picks the function for the type. Picture timing cannot be parsed on its
 * own: its field lengths and flags come from the VUI of the SPS that the last stored buffering
 * period named, so the order of messages matters. Fields that a message does not carry keep their
 * former values.
 */
#include "decoder/headers/sei_parser.h"

#include <span>

#include "decoder/headers/header_reader.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// The underlying type is that of PullByteSum's result, so an unknown type keeps its value through
// the cast and reaches the default branch of PullPayload.
enum class PayloadType : size_t { kBufferingPeriod = 0, kPicTiming = 1, kRecoveryPoint = 6 };

// NumClockTS by pic_struct (Table D-1).
constexpr std::array<int, 16> kClockTimestampCount = {1, 1, 1, 2, 2, 3, 3, 2, 3};

// payloadType and payloadSize: a sum of bytes that goes on while they are 255.
size_t PullByteSum(BitReader& reader) {
  // The bytes 255, 255, 10 give 520, and 255, 0 gives 255. Starting `byte` at 255 makes the loop
  // read at least one byte.
  size_t sum = 0;
  for (uint32_t byte = 255; byte == 255; sum += byte) byte = reader.ReadBits(8);
  return sum;
}

void Pull_SEI_BufferingPeriod(BitReader& reader, const ParameterSetTable& sets,
                              SeiBufferingPeriod& period) {
  const uint32_t id = reader.ReadUe();
  if (id > kMaxSpsId) return;
  // Stored before the lookup, so that it stays even if the SPS is missing now: PullPayload looks
  // the id up afresh for picture timing.
  period.seq_parameter_set_id = static_cast<int>(id);
  const SeqParamSet* sps = sets.FindSeqParamSet(period.seq_parameter_set_id);
  if (!sps) return;
  const VuiParameters& vui = sps->vui;
  const int length = vui.hrd.initial_cpb_removal_delay_length_minus1 + 1;
  // NAL schedules come first, then VCL ones. Both go to the same arrays, so if both are present
  // the VCL delays remain.
  for (const bool present :
       {vui.nal_hrd_parameters_present_flag, vui.vcl_hrd_parameters_present_flag}) {
    for (int i = 0; present && i <= vui.hrd.cpb_cnt_minus1; ++i) {
      period.initial_cpb_removal_delay[i] = reader.ReadBits(length);
      period.initial_cpb_removal_delay_offset[i] = reader.ReadBits(length);
    }
  }
}

void PullTimeOfDay(BitReader& reader, SeiClockTimestamp& stamp) {
  // A full timestamp has all three fields; otherwise a flag before each can end it.
  const auto follows = [&](bool& flag) {
    // With a full timestamp no flag is read and `flag` is left as it was. Otherwise the bits 1,
    // seconds, 0 end the time of day after the seconds, and the old minutes and hours stay.
    if (!stamp.full_timestamp_flag) flag = reader.ReadFlag();
    return stamp.full_timestamp_flag || flag;
  };
  if (!follows(stamp.seconds_flag)) return;
  stamp.seconds_value = reader.ReadBits(6);
  if (!follows(stamp.minutes_flag)) return;
  stamp.minutes_value = reader.ReadBits(6);
  if (!follows(stamp.hours_flag)) return;
  stamp.hours_value = reader.ReadBits(5);
}

void PullClockTimestamp(BitReader& reader, int time_offset_length, SeiClockTimestamp& stamp) {
  stamp.ct_type = reader.ReadBits(2);
  stamp.nuit_field_based_flag = reader.ReadFlag();
  stamp.counting_type = reader.ReadBits(5);
  stamp.full_timestamp_flag = reader.ReadFlag();
  stamp.discontinuity_flag = reader.ReadFlag();
  stamp.cnt_dropped_flag = reader.ReadFlag();
  stamp.n_frames = reader.ReadBits(8);
  PullTimeOfDay(reader, stamp);
  // Unlike the delay lengths this one is not stored minus 1: 0 means that no offset is coded.
  if (time_offset_length > 0) stamp.time_offset = reader.ReadBits(time_offset_length);
}

void Pull_SEI_PicTiming(BitReader& reader, const SeqParamSet* sps, SeiPicTiming& timing) {
  if (!sps) return;
  const VuiParameters& vui = sps->vui;
  if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag) {
    timing.cpb_removal_delay = reader.ReadBits(vui.hrd.cpb_removal_delay_length_minus1 + 1);
    timing.dpb_output_delay = reader.ReadBits(vui.hrd.dpb_output_delay_length_minus1 + 1);
  }
  if (!vui.pic_struct_present_flag) return;
  // Four bits give 0 to 15, which the 16 entries of the table cover; 9 to 15 have a count of 0.
  // The highest count, 3, is also the size of clock_timestamp_flag.
  timing.pic_struct = reader.ReadBits(4);
  for (int i = 0; i < kClockTimestampCount[timing.pic_struct]; ++i) {
    timing.clock_timestamp_flag[i] = reader.ReadFlag();
    if (timing.clock_timestamp_flag[i]) {
      PullClockTimestamp(reader, vui.hrd.time_offset_length, timing.timestamp);
    }
  }
}

void Pull_SEI_RecoveryPoint(BitReader& reader, SeiRecoveryPoint& point) {
  point.recovery_frame_cnt = reader.ReadUe();
  point.exact_match_flag = reader.ReadFlag();
  point.broken_link_flag = reader.ReadFlag();
  point.changing_slice_group_idc = reader.ReadBits(2);
}

void PullPayload(PayloadType type, BitReader& payload, const ParameterSetTable& sets,
                 SeiState& state) {
  switch (type) {
    case PayloadType::kBufferingPeriod:
      return Pull_SEI_BufferingPeriod(payload, sets, state.bufferingPeriod);
    case PayloadType::kPicTiming:
      return Pull_SEI_PicTiming(payload,
                                sets.FindSeqParamSet(state.bufferingPeriod.seq_parameter_set_id),
                                state.picTiming);
    case PayloadType::kRecoveryPoint:
      return Pull_SEI_RecoveryPoint(payload, state.recoveryPoint);
    default:
      Diagnose("\n\t\t\treceived unsupported SEI\n");
  }
}

}  // namespace

Result Pull_SEI_Messages(BitReader& reader, const ParameterSetTable& sets, SeiState& state) {
  JVT_TRY(PullNalHeader(reader, NalUnitType::kSei, "Pull_SEI_Messages", "SEI"));
  do {
    const auto type = static_cast<PayloadType>(PullByteSum(reader));
    // With a reader of its own, a payload can neither reach into the next nor put it out of step.
    BitReader payload(reader.ReadBytes(PullByteSum(reader)));
    // A unit cut off inside a type, size or payload still counts as read, and what earlier
    // messages stored stays.
    if (reader.Failed()) return Result::kOk;
    PullPayload(type, payload, sets, state);
    if (payload.Failed()) return Result::kOk;
  } while (reader.MoreRbspData());
  reader.SkipTrailingBits();
  return Result::kOk;
}

}  // namespace jvt
