/*
 * Passes caches that have already been in use on to new references, keeping a list of the frames
 * that hold one.
 */
#include "encoder/warm_caches.h"

#include <algorithm>
#include <utility>

namespace jvt {

void WarmCaches::HandOneTo(Frame& reference) {
  if (std::ranges::count(holders_, &reference) != 0) return;
  const auto retired = std::ranges::find(holders_, false, &Frame::refStoreBusy);
  if (retired == holders_.end()) return holders_.push_back(&reference);

  Frame& giver = *std::exchange(*retired, &reference);
  std::swap(giver.picture.halfSampleCache, reference.picture.halfSampleCache);
  // After the swap each cache holds samples of the other frame's picture.
  InvalidateHalfSampleCache(giver.picture);
  InvalidateHalfSampleCache(reference.picture);
}

}  // namespace jvt
