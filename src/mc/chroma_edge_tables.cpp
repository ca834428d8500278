#include "mc/chroma_edge_tables.h"

#include <algorithm>

namespace jvt {

ChromaEdgeTables::ChromaEdgeTables(int width_in_bytes, int height) {
  const int columns = width_in_bytes / 16;
  columns_.reserve(columns + 1);
  columns_.push_back({0, ChromaColumnFlags::kLeft});
  for (int column = 0; column < columns; ++column) {
    columns_.push_back({static_cast<uint16_t>(column), ChromaColumnFlags::kInner});
  }
  columns_.back().edge = ChromaColumnFlags::kRight;

  row_offsets_.reserve(height + 2 * kRowMargin);
  for (int row = -kRowMargin; row < height + kRowMargin; ++row) {
    row_offsets_.push_back(std::clamp(row, 0, height - 1) * width_in_bytes);
  }
}

}  // namespace jvt
