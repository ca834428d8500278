// The QP of every frame for the coming pass, and which frames that pass need not code again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "encoder/comp_params.h"
#include "encoder/rate_seam.h"

namespace jvt {

// Frames go by their index in display order. One beyond the plan has the nominal QP and is coded.
class FrameQpPlan final : public QpPlan {
 public:
  // Every frame starts at the parameters' nominal QP.
  FrameQpPlan(uint32_t frames, const compParams& params)
      : nominalQp(params.jvtLibNominalQp),
        refLumaSad(params.refLumaSadForQpAdjustment),
        entries_(frames, {nominalQp, false}) {}

  // May lie outside 0..51; the core clips it and writes back what it used.
  int GetFrameQp(uint32_t display_index) const override {
    return Covers(display_index) ? entries_[display_index].qp : nominalQp;
  }
  void SetFrameQp(uint32_t display_index, int qp) override {
    if (Covers(display_index)) entries_[display_index].qp = qp;
  }

  bool GetSkipEncoding(uint32_t display_index) const override {
    return Covers(display_index) && entries_[display_index].skipEncoding;
  }
  void ClearSkipEncoding(uint32_t display_index) {
    if (Covers(display_index)) entries_[display_index].skipEncoding = false;
  }
  void SetAllSkipEncoding() { FillSkipEncoding(true); }
  void ClearAllSkipEncoding() { FillSkipEncoding(false); }

  uint32_t GetRefLumaSad() const override { return std::max(refLumaSad, 0); }
  void CountFrameEncoded() override { ++numberOfFramesEncoded; }

  int nominalQp;
  int refLumaSad;                      // Masking is off unless positive.
  uint32_t numberOfFramesEncoded = 0;  // In this pass, without the frames kept from the last.

 private:
  struct Entry {
    int qp;
    bool skipEncoding;
  };

  bool Covers(uint32_t display_index) const { return display_index < entries_.size(); }

  void FillSkipEncoding(bool skip) {
    for (Entry& entry : entries_) entry.skipEncoding = skip;
  }

  std::vector<Entry> entries_;
};

}  // namespace jvt
