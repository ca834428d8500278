/*
 * Works out once for a plane size where every 16-byte column and row of a chroma read comes from,
 * so that readers look up an entry instead of clamping.
 */
#include "mc/chroma_edge_tables.h"

#include <algorithm>

namespace jvt {

ChromaEdgeTables InitChromaEdgeTables(int width_in_bytes, int height) {
  constexpr int kRowMargin = ChromaEdgeTables::kRowMargin;
  ChromaEdgeTables tables;
  const int columns = width_in_bytes / 16;
  tables.mbColumnTable.reserve(columns + 1);
  tables.mbColumnTable.push_back({0, ChromaColumnFlags::kLeft});
  for (int column = 0; column < columns; ++column) {
    tables.mbColumnTable.push_back({static_cast<uint16_t>(column), ChromaColumnFlags::kInner});
  }
  // A width of 64 gives entries for the columns -1 to 3; column 3 has no next column to read.
  tables.mbColumnTable.back().edge = ChromaColumnFlags::kRight;

  tables.chromaRowTable.reserve(height + 2 * kRowMargin);
  for (int row = -kRowMargin; row < height + kRowMargin; ++row) {
    // With height 8 and width 64, row -3 gives 0 and row 9 gives 7 * 64 = 448.
    tables.chromaRowTable.push_back(std::clamp(row, 0, height - 1) * width_in_bytes);
  }
  return tables;
}

}  // namespace jvt
