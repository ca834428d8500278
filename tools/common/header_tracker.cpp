/*
 * Follows the parameter sets of a stream and reads slice headers under them, telling damage from
 * features that are not supported. TakeUnit records sets as they arrive, and a refused set does no
 * harm until a slice refers to it. ReadSliceHeader then activates the PPS that the slice names,
 * which puts it into the parser's table. SpsOf, UsablePpsOf and SetupFor build on that activation,
 * so they are meant to follow a ReadSliceHeader for the same header.
 */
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

StreamFault Damaged(const std::string& reason) { return {false, reason}; }

Result ParsePps(const EscapedUnit& unit, const ParameterSetTable& sets, PicParamSet& pps) {
  const std::vector<uint8_t> rbsp = Unescaped(unit);
  BitReader reader(rbsp);
  return PullParamSetPPS(reader, sets, pps);
}

}  // namespace

StreamFault Unsupported(const std::string& tool) {
  return {true, "the stream uses " + tool + ", which the decoder does not support"};
}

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
  // A new SPS can change how a PPS is read, so the next slice has to activate its PPS again.
  active_pps_.reset();
  const std::vector<uint8_t> rbsp = Unescaped(unit);
  BitReader reader(rbsp);
  SeqParamSet sps;
  if (PullParamSetSPS(reader, sps) == Result::kUnsupported) {
    // Kept by id and not reported yet, as no slice may ever use this SPS. An accepted SPS with the
    // same id lifts the refusal.
    refused_sps_[sps.seq_parameter_set_id] =
        Unsupported(HasExtendedSpsSyntax(sps.profile_idc)
                        ? "a High profile (profile_idc " + std::to_string(sps.profile_idc) + ")"
                        : "field coding");
    return std::nullopt;
  }
  if (Failed(sets_.StoreSeqParamSet(rbsp))) return Damaged("a sequence parameter set is damaged");
  sps_units_[sps.seq_parameter_set_id] = unit;
  refused_sps_.erase(sps.seq_parameter_set_id);
  return std::nullopt;
}

std::optional<StreamFault> HeaderTracker::TakePps(const EscapedUnit& unit) {
  active_pps_.reset();
  PicParamSet pps;
  // A PPS may precede its SPS, and then a failed parse proves nothing. It is damage only if the
  // SPS is known; otherwise the unit is kept and judged again on activation.
  if (ParsePps(unit, sets_, pps) == Result::kBadData &&
      sets_.FindSeqParamSet(pps.seq_parameter_set_id)) {
    return Damaged("a picture parameter set is damaged");
  }
  pps_units_[pps.pic_parameter_set_id] = unit;
  return std::nullopt;
}

std::optional<StreamFault> HeaderTracker::ActivatePps(int id) {
  // Reset first, so that every early return leaves no PPS active and UsablePpsOf answers null.
  active_pps_.reset();
  const StreamFault missing = Damaged("a slice lacks its parameter sets");
  if (!pps_units_.contains(id)) return missing;
  const EscapedUnit& unit = pps_units_[id];
  PicParamSet pps;
  const Result parsed = ParsePps(unit, sets_, pps);
  // Comes before the parse result, so that a slice under a refused SPS reports the reason for that
  // refusal and not a missing set.
  if (refused_sps_.contains(pps.seq_parameter_set_id))
    return refused_sps_[pps.seq_parameter_set_id];
  if (Failed(parsed)) return parsed == Result::kUnsupported ? Unsupported("slice groups") : missing;

  // A full table starts afresh. All these sets have been parsed before.
  if (Failed(sets_.StorePicParamSet(Unescaped(unit)))) {
    // Only the SPSs and the wanted PPS go back into the table. Another PPS returns when a slice
    // names it, since its id then differs from the active one.
    sets_ = {};
    for (const EscapedUnit& sps : SeqParamSets()) (void)sets_.StoreSeqParamSet(Unescaped(sps));
    (void)sets_.StorePicParamSet(Unescaped(unit));
  }
  active_pps_ = id;
  return std::nullopt;
}

std::optional<StreamFault> HeaderTracker::ReadSliceHeader(const EscapedUnit& unit,
                                                          SliceHeader& header) {
  const MutedDiagnostics muted;
  // Only the start of the slice is unescaped, which spares copying its macroblock data.
  const std::vector<uint8_t> rbsp =
      Unescaped(std::span(unit).first(std::min(unit.size(), kMaxSliceHeaderBytes)));
  const auto parse = [&] {
    BitReader reader(rbsp);
    return PullSliceHeader(reader, sets_, header);
  };
  // This parse may run under outdated sets, but it finds the PPS id. If that PPS is not active,
  // the result is thrown away and the header is parsed from its first bit again after activation.
  Result parsed = parse();
  if (active_pps_ != header.pic_parameter_set_id) {
    if (std::optional<StreamFault> fault = ActivatePps(header.pic_parameter_set_id)) return fault;
    parsed = parse();
  }
  if (parsed == Result::kUnsupported) {
    // The PPS is active at this point, so the lookup finds it. Its flag tells which of the two
    // unsupported features stopped the parser.
    const PicParamSet& pps = *sets_.FindPicParamSet(header.pic_parameter_set_id);
    return Unsupported(pps.redundant_pic_cnt_present_flag ? "redundant pictures"
                                                          : "SP or SI slices");
  }
  if (Failed(parsed)) {
    // A full list of marking commands means that the parser ran out of room, not that the bits are
    // wrong.
    return header.marking.size() == kMaxMarkingCommands
               ? Unsupported("more than " + std::to_string(kMaxMarkingCommands) +
                             " marking commands")
               : Damaged("a slice header is damaged");
  }
  if (SpsOf(header).pic_order_cnt_type > kMaxPocType) {
    return Unsupported("an unknown pic_order_cnt_type");
  }
  return std::nullopt;
}

// Null if activation failed or a newer parameter set has arrived since.
const EscapedUnit* HeaderTracker::UsablePpsOf(const SliceHeader& header) const {
  const int id = header.pic_parameter_set_id;
  return active_pps_ == id ? &pps_units_.at(id) : nullptr;
}

const SeqParamSet& HeaderTracker::SpsOf(const SliceHeader& header) const {
  return *sets_.FindActiveSets(header.pic_parameter_set_id).sps;
}

// Both units are returned as they came, escapes included. An id without a stored unit makes `at`
// throw.
DecoderSetup HeaderTracker::SetupFor(const SliceHeader& header) const {
  return {sps_units_.at(SpsOf(header).seq_parameter_set_id),
          pps_units_.at(header.pic_parameter_set_id)};
}

std::vector<EscapedUnit> HeaderTracker::SeqParamSets() const {
  std::vector<EscapedUnit> units;
  // Refused sets are not among these, but an earlier accepted SPS with the same id still is.
  for (const auto& [id, unit] : sps_units_) units.push_back(unit);
  return units;
}

}  // namespace jvt
