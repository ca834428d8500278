#include "common/header_tracker.h"

#include <algorithm>

#include "core/store/picture_order.h"
#include "decoder/headers/pps_parser.h"
#include "decoder/headers/slice_header_parser.h"
#include "decoder/headers/sps_parser.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// More than a header takes with every command and weight at its longest, escapes included.
constexpr size_t kMaxSliceHeaderBytes = 2048;

StreamFault Unsupported(const std::string& tool) {
  return {true, "the stream uses " + tool + ", which the decoder does not support"};
}

StreamFault Damaged(const std::string& reason) { return {false, reason}; }

}  // namespace

std::optional<StreamFault> HeaderTracker::TakeUnit(const EscapedUnit& unit) {
  const MutedDiagnostics muted;
  switch (NalUnitTypeOf(unit)) {
    case NalUnitType::kSps:
      return TakeSps(unit);
    case NalUnitType::kPps:
      return TakePps(unit);
    case NalUnitType::kPartitionA:
      return Unsupported("data partitioning");
    default:
      return std::nullopt;
  }
}

std::optional<StreamFault> HeaderTracker::TakeSps(const EscapedUnit& unit) {
  const std::vector<uint8_t> rbsp = Unescaped(unit);
  BitReader reader(rbsp);
  SeqParamSet sps;
  if (PullParamSetSPS(reader, sps) == Result::kUnsupported) {
    return Unsupported(HasExtendedSpsSyntax(sps.profile_idc)
                           ? "a High profile (profile_idc " + std::to_string(sps.profile_idc) + ")"
                           : "field coding");
  }
  if (Failed(sets_.StoreSeqParamSet(rbsp))) return Damaged("a sequence parameter set is damaged");
  sps_units_[sps.seq_parameter_set_id] = unit;
  return std::nullopt;
}

std::optional<StreamFault> HeaderTracker::TakePps(const EscapedUnit& unit) {
  const std::vector<uint8_t> rbsp = Unescaped(unit);
  BitReader reader(rbsp);
  PicParamSet pps;
  const Result parsed = PullParamSetPPS(reader, sets_, pps);
  if (parsed == Result::kUnsupported) return Unsupported("slice groups");
  if (Failed(parsed)) {
    return Damaged("a picture parameter set is damaged or lacks its sequence parameter set");
  }
  if (Failed(sets_.StorePicParamSet(rbsp))) {
    return Unsupported("more than " + std::to_string(ParameterSetTable::kCapacity) +
                       " picture parameter sets");
  }
  pps_units_[pps.pic_parameter_set_id] = unit;
  return std::nullopt;
}

std::optional<StreamFault> HeaderTracker::ReadSliceHeader(const EscapedUnit& unit,
                                                          SliceHeader& header) const {
  const MutedDiagnostics muted;
  const std::vector<uint8_t> rbsp =
      Unescaped(std::span(unit).first(std::min(unit.size(), kMaxSliceHeaderBytes)));
  BitReader reader(rbsp);
  const Result parsed = PullSliceHeader(reader, sets_, header);
  const PicParamSet* pps = sets_.FindPicParamSet(header.pic_parameter_set_id);
  if (!pps) return Damaged("a slice lacks its parameter sets");
  if (parsed == Result::kUnsupported) {
    return Unsupported(pps->redundant_pic_cnt_present_flag ? "redundant pictures"
                                                           : "SP or SI slices");
  }
  if (Failed(parsed)) return Damaged("a slice header is damaged");
  if (SpsOf(header).pic_order_cnt_type > kMaxPocType) {
    return Unsupported("an unknown pic_order_cnt_type");
  }
  return std::nullopt;
}

const SeqParamSet& HeaderTracker::SpsOf(const SliceHeader& header) const {
  return *sets_.FindActiveSets(header.pic_parameter_set_id).sps;
}

DecoderSetup HeaderTracker::SetupFor(const SliceHeader& header) const {
  return {sps_units_.at(SpsOf(header).seq_parameter_set_id),
          pps_units_.at(header.pic_parameter_set_id)};
}

std::vector<EscapedUnit> HeaderTracker::ParameterSets() const {
  std::vector<EscapedUnit> units;
  for (const auto& [id, unit] : sps_units_) units.push_back(unit);
  for (const auto& [id, unit] : pps_units_) units.push_back(unit);
  return units;
}

}  // namespace jvt
