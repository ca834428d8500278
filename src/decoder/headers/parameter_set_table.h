// The parameter sets that a decoder has received.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/parameter_sets.h"
#include "platform/result.h"

namespace jvt {

// Sets are kept in order of first arrival. A later set with the same id replaces the earlier one in
// place, and none is ever removed. Slice jobs may read the table while nothing is being stored.
class ParameterSetTable {
 public:
  static constexpr size_t kCapacity = 32;  // Of each kind.

  // Parse one NAL unit (unescaped, header byte first) and keep it; an empty one is ignored. The
  // result is the parser's, or kParamErr for a new id in a full table. A failure changes nothing.
  Result StoreSeqParamSet(std::span<const uint8_t> unit);
  Result StorePicParamSet(std::span<const uint8_t> unit);

  // Null if no set has that id.
  const SeqParamSet* FindSeqParamSet(int id) const;
  const PicParamSet* FindPicParamSet(int id) const;

  // The sets that a slice with this pic_parameter_set_id uses: both, or neither.
  struct ActiveSets {
    const SeqParamSet* sps = nullptr;
    const PicParamSet* pps = nullptr;
  };
  ActiveSets FindActiveSets(int pic_parameter_set_id) const;

  // The SPS that arrived first, or its replacement; all zeros in an empty table.
  const SeqParamSet& FirstSeqParamSet() const { return sps_[0]; }

 private:
  std::array<SeqParamSet, kCapacity> sps_;
  std::array<PicParamSet, kCapacity> pps_;
  size_t sps_count_ = 0;
  size_t pps_count_ = 0;
};

}  // namespace jvt
