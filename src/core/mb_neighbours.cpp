/*
 * Files a finished macroblock's record by plain assignment of each part.
 */
#include "core/mb_neighbours.h"

namespace jvt {

void MbNeighbourRow::StoreMbNeighbourInfo(const MbContext& context, int slot) {
  StoreWith(
      context, slot, [](auto& to, const auto& from) { to = from; }, PointGridAtRecords);
}

}  // namespace jvt
