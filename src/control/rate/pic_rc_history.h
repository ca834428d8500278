// What the picture-level controller remembers of the pictures coded so far.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "control/rate/picture_rate.h"

namespace jvt {

struct PicRcHistory {
  struct Coded {
    int64_t count = 0;
    double lastBits = 0;
    int lastQp = 0;
  };
  ByPictureType<Coded> coded;
  int lastQp = 0;  // Of any type.

  // The QPs from here on are the controller's own choices, before any limit that its caller sets.
  int chosenQpI = 0;
  struct PPicture {
    int qp = 0;  // 0: there is no such picture yet.
    float bits = 0;
    double target = 0;
  };
  std::array<PPicture, 3> recentP;  // Oldest first.

  const PPicture& LastP() const { return recentP.back(); }

  // The QP that the next P picture starts from.
  int AnchorQp() const { return coded.p.count > 0 ? LastP().qp : chosenQpI; }

  // The larger QP of the last two P pictures; the I picture stands in for one that is missing.
  int LargerAnchorQp() const {
    return std::max(AnchorQp(), coded.p.count > 1 ? recentP[1].qp : chosenQpI);
  }

  void Note(SliceType type, int chosen_qp, double target, int qp, double bits) {
    coded[type] = {coded[type].count + 1, bits, qp};
    lastQp = qp;
    if (type == SliceType::kI) chosenQpI = chosen_qp;
    if (type == SliceType::kP) {
      recentP = {recentP[1], recentP[2], {chosen_qp, static_cast<float>(bits), target}};
    }
  }
};

}  // namespace jvt
