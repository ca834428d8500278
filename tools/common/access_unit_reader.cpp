#include "common/access_unit_reader.h"

#include <algorithm>
#include <tuple>

namespace jvt {
namespace {

// No picture is this large; the limit bounds the memory that other input can take.
constexpr size_t kMaxAccessUnitBytes = 2 * AnnexBReader::kMaxUnitBytes;
// What keeping a unit costs besides its bytes.
constexpr size_t kUnitOverheadBytes = 128;

// What the slices of one picture share, and two consecutive pictures do not (H.264 7.4.1.2.4).
// pic_parameter_set_id is left out, since it also changes between the slices of a picture.
auto PictureIdentity(const SliceHeader& header) {
  return std::tuple(header.frame_num, header.IsReference(), header.IsIdr(), header.idr_pic_id,
                    header.pic_order_cnt_lsb, header.delta_pic_order_cnt_bottom,
                    header.delta_pic_order_cnt);
}

std::pair<int, int> SizeInMbs(const SeqParamSet& sps) {
  return {sps.PicWidthInMbs(), sps.PicHeightInMbs()};
}

bool IsDelimiter(NalUnitType type) {
  return type == NalUnitType::kAccessUnitDelimiter || type == NalUnitType::kEndOfSequence ||
         type == NalUnitType::kEndOfStream;
}

}  // namespace

void AccessUnitReader::Gathering::Add(EscapedUnit unit, std::optional<StreamFault> fault) {
  bytes += unit.size() + kUnitOverheadBytes;
  accessUnit.units.push_back(std::move(unit));
  if (!accessUnit.fault) accessUnit.fault = std::move(fault);
}

void AccessUnitReader::Gathering::Absorb(Gathering&& later) {
  for (EscapedUnit& unit : later.accessUnit.units) Add(std::move(unit), later.accessUnit.fault);
}

std::optional<AccessUnit> AccessUnitReader::Next() {
  while (std::optional<EscapedUnit> unit = reader_.Next()) {
    std::optional<AccessUnit> completed =
        IsSliceUnit(*unit) ? TakeSlice(std::move(*unit)) : TakeOther(std::move(*unit));
    if (completed) return completed;
  }
  if (std::optional<AccessUnit> last = Complete()) return last;
  return Complete();  // Units without a slice after them.
}

std::optional<AccessUnit> AccessUnitReader::TakeOther(EscapedUnit unit) {
  delimited_ |= IsDelimiter(NalUnitTypeOf(unit));
  std::optional<StreamFault> fault = headers_.TakeUnit(unit);
  after_other_units_ = true;
  if (NalUnitTypeOf(unit) == NalUnitType::kPps && !fault) return std::nullopt;
  undecided_.Add(std::move(unit), std::move(fault));
  return undecided_.bytes > kMaxAccessUnitBytes ? Complete() : std::nullopt;
}

std::optional<AccessUnit> AccessUnitReader::TakeSlice(EscapedUnit unit) {
  SliceHeader header;
  std::optional<StreamFault> fault = headers_.ReadSliceHeader(unit, header);
  std::optional<AccessUnit> completed;
  if (BeginsPicture(unit, header, !fault)) {
    completed = Complete();
  } else {
    current_.Absorb(std::exchange(undecided_, {}));
  }
  delimited_ = after_other_units_ = false;

  if (!fault && !header.IsIdr() && !HasRoomForPps(header.pic_parameter_set_id)) {
    fault = Unsupported("more than " + std::to_string(ParameterSetTable::kCapacity) +
                        " picture parameter sets");
  }
  if (!fault && !current_.accessUnit.picture) DescribePicture(header);
  // The decoder would read such a slice under sets that the stream has replaced.
  if (!SupplyPps(header)) unit.resize(1);
  current_.firstMbs.insert(header.first_mb_in_slice);
  current_.Add(std::move(unit), std::move(fault));
  return completed;
}

bool AccessUnitReader::BeginsPicture(const EscapedUnit& unit, const SliceHeader& header,
                                     bool readable) const {
  if (delimited_ || current_.bytes + undecided_.bytes > kMaxAccessUnitBytes) return true;
  const AccessUnit& gathered = current_.accessUnit;
  if (readable && gathered.picture) {
    if (PictureIdentity(header) != PictureIdentity(gathered.picture->header)) return true;
    if (SizeInMbs(headers_.SpsOf(header)) != size_in_mbs_) return true;
  }
  // Where the headers do not tell, damage or splicing is at work. No macroblock comes twice in a
  // picture, unless a slice was simply doubled.
  if (current_.firstMbs.contains(header.first_mb_in_slice)) {
    return after_other_units_ || unit != gathered.units.back();
  }
  return after_other_units_ && !(readable && gathered.picture);
}

void AccessUnitReader::DescribePicture(const SliceHeader& header) {
  AccessUnit& access_unit = current_.accessUnit;
  const SeqParamSet& sps = headers_.SpsOf(header);
  access_unit.picture = {header, sps};
  const bool new_size = std::exchange(size_in_mbs_, SizeInMbs(sps)) != SizeInMbs(sps);
  // Some encoders take new ids at every IDR picture.
  const bool crowded = header.IsIdr() && supplied_pps_.size() > ParameterSetTable::kCapacity / 2;
  if (!new_size && !crowded) return;
  access_unit.setup = headers_.SetupFor(header);
  supplied_pps_.clear();
  const std::vector<EscapedUnit> sets = headers_.SeqParamSets();
  access_unit.units.insert(access_unit.units.begin(), sets.begin(), sets.end());
}

bool AccessUnitReader::HasRoomForPps(int id) const {
  return supplied_pps_.contains(id) || supplied_pps_.size() < ParameterSetTable::kCapacity;
}

// Sees to it that the decoder has the PPS of the slice that is added next. False if it cannot.
bool AccessUnitReader::SupplyPps(const SliceHeader& header) {
  const EscapedUnit* pps = headers_.UsablePpsOf(header);
  if (!pps || !HasRoomForPps(header.pic_parameter_set_id)) return false;
  EscapedUnit& supplied = supplied_pps_[header.pic_parameter_set_id];
  if (supplied != *pps) current_.Add(supplied = *pps, std::nullopt);
  return true;
}

// The undecided units open the next access unit.
std::optional<AccessUnit> AccessUnitReader::Complete() {
  Gathering completed = std::exchange(current_, std::exchange(undecided_, {}));
  if (completed.accessUnit.units.empty()) return std::nullopt;
  return std::move(completed.accessUnit);
}

}  // namespace jvt
