// Follows the parameter sets of a stream as a decoder will, and says why a unit is of no use to it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/annex_b.h"
#include "core/slice_header.h"
#include "decoder/headers/parameter_set_table.h"

namespace jvt {

struct StreamFault {
  bool unsupported = false;  // The stream may be sound, but uses a tool that the decoder lacks.
  std::string reason;        // For the user: lower case, without a full stop.
};

// What a decoder is opened with.
struct DecoderSetup {
  EscapedUnit sps;
  EscapedUnit pps;
};

class HeaderTracker {
 public:
  // Takes a unit that is not a slice.
  std::optional<StreamFault> TakeUnit(const EscapedUnit& unit);

  // After a fault `header` holds what could be read.
  std::optional<StreamFault> ReadSliceHeader(const EscapedUnit& unit, SliceHeader& header) const;

  // The sets of a header that was just read without a fault.
  const SeqParamSet& SpsOf(const SliceHeader& header) const;
  DecoderSetup SetupFor(const SliceHeader& header) const;

  // Every set in force, each PPS after its SPS.
  std::vector<EscapedUnit> ParameterSets() const;

 private:
  std::optional<StreamFault> TakeSps(const EscapedUnit& unit);
  std::optional<StreamFault> TakePps(const EscapedUnit& unit);

  ParameterSetTable sets_;
  std::map<int, EscapedUnit> sps_units_;  // By id.
  std::map<int, EscapedUnit> pps_units_;
};

}  // namespace jvt
