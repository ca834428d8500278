// Parsing of supplemental enhancement information (H.264 Annex D).
#pragma once

#include <array>
#include <cstdint>

#include "core/bit_reader.h"
#include "core/parameter_sets.h"
#include "decoder/headers/parameter_set_table.h"
#include "platform/result.h"

namespace jvt {

// D.1.7.
struct SeiRecoveryPoint {
  uint32_t recovery_frame_cnt = 0;
  bool exact_match_flag = false;
  bool broken_link_flag = false;
  int changing_slice_group_idc = 0;
};

// A clock timestamp of D.1.2. It carries only the time fields that changed.
struct SeiClockTimestamp {
  int ct_type = 0;
  bool nuit_field_based_flag = false;
  int counting_type = 0;
  bool full_timestamp_flag = false;
  bool discontinuity_flag = false;
  bool cnt_dropped_flag = false;
  int n_frames = 0;
  int seconds_value = 0;
  int minutes_value = 0;
  int hours_value = 0;
  bool seconds_flag = false;
  bool minutes_flag = false;
  bool hours_flag = false;
  uint32_t time_offset = 0;  // As coded: two's complement in time_offset_length bits.
};

// D.1.2.
struct SeiPicTiming {
  uint32_t cpb_removal_delay = 0;
  uint32_t dpb_output_delay = 0;
  int pic_struct = 0;
  std::array<bool, 3> clock_timestamp_flag{};
  SeiClockTimestamp timestamp;  // The last one read.
};

// The latest value of every field that a message has carried. Decoding depends on none of them.
struct SeiState {
  SeiRecoveryPoint recoveryPoint;
  SeiBufferingPeriod bufferingPeriod;  // Its SPS also gives the syntax of picture timing.
  SeiPicTiming picTiming;
};

// Reads a whole SEI NAL unit, from its header byte on. Other messages than these three are
// announced and skipped; one whose SPS is not in `sets` is skipped; one that overruns its size ends
// the unit. kBadData, after a message, only for a wrong NAL header.
Result Pull_SEI_Messages(BitReader& reader, const ParameterSetTable& sets, SeiState& state);

}  // namespace jvt
