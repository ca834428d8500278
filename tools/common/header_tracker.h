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

StreamFault Unsupported(const std::string& tool);

// What a decoder is opened with.
struct DecoderSetup {
  EscapedUnit sps;
  EscapedUnit pps;
};

// A parameter set that is sound but of no use is a fault only of the slices that name it, and a PPS
// may come before its SPS (H.264 7.4.1.2.1). Every PPS id can be in use.
class HeaderTracker {
 public:
  // Takes a unit that is not a slice.
  std::optional<StreamFault> TakeUnit(const EscapedUnit& unit);

  // After a fault `header` holds what could be read.
  std::optional<StreamFault> ReadSliceHeader(const EscapedUnit& unit, SliceHeader& header);

  // The PPS of the header that was just read; null if a decoder cannot use it or its SPS.
  const EscapedUnit* UsablePpsOf(const SliceHeader& header) const;

  // The sets of a header that was just read without a fault.
  const SeqParamSet& SpsOf(const SliceHeader& header) const;
  DecoderSetup SetupFor(const SliceHeader& header) const;

  // Every SPS in force.
  std::vector<EscapedUnit> SeqParamSets() const;

 private:
  std::optional<StreamFault> TakeSps(const EscapedUnit& unit);
  std::optional<StreamFault> TakePps(const EscapedUnit& unit);
  std::optional<StreamFault> ActivatePps(int id);

  std::map<int, EscapedUnit> sps_units_;  // By id.
  std::map<int, EscapedUnit> pps_units_;
  std::map<int, StreamFault> refused_sps_;
  ParameterSetTable sets_;         // Every usable SPS, and the PPSs that slices have named of late.
  std::optional<int> active_pps_;  // Is in `sets_` as it was last sent, and usable.
};

}  // namespace jvt
