// Tables that let chroma prediction read beyond a picture's edges without a test per sample.
#pragma once

#include <cstdint>
#include <vector>

namespace jvt {

// How to form the 32-byte window that starts at one 16-byte column of an interleaved chroma row.
struct ChromaColumnFlags {
  enum Edge : uint8_t {
    kInner,  // the base column and the next
    kLeft,   // the base column's first Cb/Cr pair eight times, then the base column
    kRight,  // the base column, then its last pair eight times
  };
  uint16_t baseColumn;
  Edge edge;
};

struct ChromaEdgeTables {
  static constexpr int kRowMargin = 8;  // the height of the tallest block

  // For the columns -1 .. width / 16 - 1.
  ChromaColumnFlags Column(int column) const { return mbColumnTable[column + 1]; }

  // The byte offsets of the rows from `row` on, each clamped into the plane; rows -8 .. height + 7.
  const int32_t* ChromaRowOffsets(int row) const { return &chromaRowTable[row + kRowMargin]; }

  std::vector<ChromaColumnFlags> mbColumnTable;
  std::vector<int32_t> chromaRowTable;
};

// For a padded chroma plane of this size, whose stride equals its width. Throws std::bad_alloc.
ChromaEdgeTables InitChromaEdgeTables(int width_in_bytes, int height);

}  // namespace jvt
