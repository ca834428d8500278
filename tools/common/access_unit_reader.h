// The access units of an Annex B byte stream: all the NAL units of one picture each.
#pragma once

#include <cstddef>
#include <istream>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "common/annex_b.h"
#include "common/header_tracker.h"
#include "core/parameter_sets.h"
#include "core/slice_header.h"

namespace jvt {

struct AccessUnit {
  struct Picture {
    SliceHeader header;  // Of the first slice that can be read.
    SeqParamSet sps;
  };

  std::vector<EscapedUnit> units;
  // Absent if no slice header can be read, which is a fault, or if there is no slice, which is
  // none.
  std::optional<Picture> picture;

  // Present where a new decoder is to be opened: at the first picture, wherever the picture size
  // changes, and at an IDR picture once the old one is running out of room for PPSs. `units` then
  // begins with every SPS in force.
  std::optional<DecoderSetup> setup;

  // The first fault that its parameter sets and slice headers show.
  std::optional<StreamFault> fault;
};

// Finds the first slice of each picture as H.264 7.4.1.2.4 does, so slices may come in any order.
// A PPS is handed on only before the first slice that needs it, as a decoder has room for few.
// Whatever the input, it holds at most one access unit and the start of the next.
class AccessUnitReader {
 public:
  explicit AccessUnitReader(std::istream& input) : reader_(input) {}

  // Nothing at the end of the stream.
  std::optional<AccessUnit> Next();

 private:
  // The access unit that is being put together.
  struct Gathering {
    AccessUnit accessUnit;
    std::set<int> firstMbs;  // Of its slices.
    size_t bytes = 0;

    void Add(EscapedUnit unit, std::optional<StreamFault> fault);
    void Absorb(Gathering&& later);
  };

  // Each returns the access unit that the new unit completes, if any.
  std::optional<AccessUnit> TakeSlice(EscapedUnit unit);
  std::optional<AccessUnit> TakeOther(EscapedUnit unit);

  bool BeginsPicture(const EscapedUnit& unit, const SliceHeader& header, bool readable) const;
  void DescribePicture(const SliceHeader& header);
  bool HasRoomForPps(int id) const;
  bool SupplyPps(const SliceHeader& header);
  std::optional<AccessUnit> Complete();

  AnnexBReader reader_;
  HeaderTracker headers_;
  Gathering current_;
  // What came after the last slice. Only the next slice tells which picture it belongs to.
  Gathering undecided_;
  bool after_other_units_ = false;           // Those, or a PPS that is held back.
  bool delimited_ = false;                   // One of them can only stand between pictures.
  std::map<int, EscapedUnit> supplied_pps_;  // What the decoder has, by id.
  std::pair<int, int> size_in_mbs_;
};

}  // namespace jvt
