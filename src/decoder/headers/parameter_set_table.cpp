/*
 * Stores parsed parameter sets by id and finds them again, with the same templates for both kinds.
 * Each unit is parsed into a local set, which enters the table only if parsing succeeds. An SPS
 * has to arrive before the PPS that names it, because the PPS parser looks it up in this table.
 */
#include "decoder/headers/parameter_set_table.h"

#include <algorithm>

#include "decoder/headers/pps_parser.h"
#include "decoder/headers/sps_parser.h"

namespace jvt {
namespace {

int IdOf(const SeqParamSet& sps) { return sps.seq_parameter_set_id; }
int IdOf(const PicParamSet& pps) { return pps.pic_parameter_set_id; }

template <typename Set>
using Sets = std::array<Set, ParameterSetTable::kCapacity>;

// `count` if the id is not there.
template <typename Set>
size_t IndexOf(int id, const Sets<Set>& sets, size_t count) {
  const auto has_id = [id](const Set& set) { return IdOf(set) == id; };
  // Slots from `count` on hold no received set, so their ids must not be compared.
  return std::find_if(sets.begin(), sets.begin() + count, has_id) - sets.begin();
}

template <typename Set>
const Set* Find(int id, const Sets<Set>& sets, size_t count) {
  const size_t index = IndexOf(id, sets, count);
  return index < count ? &sets[index] : nullptr;
}

template <typename Set>
Result Store(const Set& set, Sets<Set>& sets, size_t& count) {
  const size_t index = IndexOf(IdOf(set), sets, count);
  // A new id gets index `count`, so this is true only with all 32 slots taken. A known id can
  // still be replaced then.
  if (index == sets.size()) return Result::kParamErr;
  sets[index] = set;
  count = std::max(count, index + 1);
  return Result::kOk;
}

}  // namespace

Result ParameterSetTable::StoreSeqParamSet(std::span<const uint8_t> unit) {
  if (unit.empty()) return Result::kOk;
  BitReader reader(unit);
  SeqParamSet sps;
  JVT_TRY(PullParamSetSPS(reader, sps));
  return Store(sps, sps_, sps_count_);
}

Result ParameterSetTable::StorePicParamSet(std::span<const uint8_t> unit) {
  if (unit.empty()) return Result::kOk;
  BitReader reader(unit);
  PicParamSet pps;
  JVT_TRY(PullParamSetPPS(reader, *this, pps));
  return Store(pps, pps_, pps_count_);
}

const SeqParamSet* ParameterSetTable::FindSeqParamSet(int id) const {
  return Find(id, sps_, sps_count_);
}

const PicParamSet* ParameterSetTable::FindPicParamSet(int id) const {
  return Find(id, pps_, pps_count_);
}

// The SPS is looked up by id on each call, so one that was replaced after the PPS arrived is
// returned in its new form.
ParameterSetTable::ActiveSets ParameterSetTable::FindActiveSets(int pic_parameter_set_id) const {
  const PicParamSet* pps = FindPicParamSet(pic_parameter_set_id);
  if (!pps) return {};
  return {FindSeqParamSet(pps->seq_parameter_set_id), pps};  // No PPS is stored without its SPS.
}

}  // namespace jvt
