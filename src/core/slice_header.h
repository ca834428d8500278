// The header of a frame-coded slice (H.264 7.3.3), as the decoder parses and the encoder writes it.
// An element that the syntax does not reach is zero.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/motion_records.h"
#include "core/nal_units.h"
#include "core/slice_type.h"

namespace jvt {

// The commands of a slice header, without the value that ends them in the stream.
template <typename Command, size_t kCapacity>
class CommandList {
 public:
  // False, and no change, when the list is full.
  [[nodiscard]] constexpr bool Append(const Command& command) {
    if (size_ == kCapacity) return false;
    commands_[size_++] = command;
    return true;
  }

  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const Command* begin() const { return commands_.data(); }
  constexpr const Command* end() const { return commands_.data() + size_; }

 private:
  std::array<Command, kCapacity> commands_{};
  size_t size_ = 0;
};

// reordering_of_pic_nums_idc (H.264 7.4.3.1).
enum class Reordering : uint32_t { kSubtract = 0, kAdd = 1, kLongTerm = 2, kEnd = 3 };

struct ReorderingCommand {
  Reordering reordering_of_pic_nums_idc = Reordering::kEnd;
  int abs_diff_pic_num_minus1 = 0;  // kSubtract and kAdd.
  int long_term_pic_num = 0;        // kLongTerm.
};
using ReorderingCommands = CommandList<ReorderingCommand, kMaxRefs>;

// memory_management_control_operation (H.264 7.4.3.3).
enum class Mmco : uint32_t {
  kEnd = 0,
  kUnmarkShortTerm = 1,
  kUnmarkLongTerm = 2,
  kShortToLong = 3,
  kMaxLongTermIdx = 4,
  kReset = 5,
  kCurrentToLong = 6,
};

struct MarkingCommand {
  Mmco memory_management_control_operation = Mmco::kEnd;
  int difference_of_pic_nums_minus1 = 0;  // kUnmarkShortTerm and kShortToLong.
  int long_term_pic_num = 0;              // kUnmarkLongTerm.
  int long_term_frame_idx = 0;            // kShortToLong and kCurrentToLong.
  int max_long_term_frame_idx_plus1 = 0;  // kMaxLongTermIdx.
};
inline constexpr size_t kMaxMarkingCommands = 8;
using MarkingCommands = CommandList<MarkingCommand, kMaxMarkingCommands>;

constexpr bool HasMmco5(const MarkingCommands& commands) {
  return std::any_of(commands.begin(), commands.end(), [](const MarkingCommand& command) {
    return command.memory_management_control_operation == Mmco::kReset;
  });
}

struct PredWeight {
  int16_t weight = 0;
  int16_t offset = 0;
};

// H.264 7.3.3.2. Where the stream gives no weight for an active reference, the entry holds the
// default: 1 << denom, and no offset.
struct PredWeightTable {
  int luma_log2_weight_denom = 0;
  int chroma_log2_weight_denom = 0;
  // By list, reference index and component (luma, Cb, Cr).
  std::array<std::array<std::array<PredWeight, 3>, kMaxRefs>, 2> weights{};
};

struct SliceHeader {
  int nal_ref_idc = 0;
  NalUnitType nal_unit_type = NalUnitType::kUnspecified;
  int first_mb_in_slice = 0;
  int slice_type = 0;  // 0 to 9, as coded.
  int pic_parameter_set_id = 0;
  int frame_num = 0;
  int idr_pic_id = 0;
  int pic_order_cnt_lsb = 0;
  int delta_pic_order_cnt_bottom = 0;
  std::array<int, 2> delta_pic_order_cnt{};
  bool direct_spatial_mv_pred_flag = false;
  bool num_ref_idx_active_override_flag = false;

  // By list. The size is below kMaxRefs for each list that the slice type uses.
  std::array<int, 2> num_ref_idx_active_minus1{};
  std::array<bool, 2> ref_pic_list_reordering_flag{};
  std::array<ReorderingCommands, 2> reordering;

  PredWeightTable pred_weight_table;

  bool no_output_of_prior_pics_flag = false;
  bool long_term_reference_flag = false;
  bool adaptive_ref_pic_marking_mode_flag = false;
  MarkingCommands marking;

  int cabac_init_idc = 0;
  int slice_qp_delta = 0;
  int disable_deblocking_filter_idc = 0;
  int slice_alpha_c0_offset_div2 = 0;
  int slice_beta_offset_div2 = 0;

  constexpr SliceType Type() const { return SliceTypeOf(slice_type); }
  constexpr bool IsIdr() const { return nal_unit_type == NalUnitType::kIdrSlice; }
  constexpr bool IsReference() const { return nal_ref_idc != 0; }
};

}  // namespace jvt
