// Which B types with two different halves are worth a search, judged by how each half fared in the
// types of the same shape whose halves are alike. Those must come first.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/mb_types.h"
#include "encoder/rd_cost.h"

namespace jvt {

// For one macroblock.
class BPartitionPruning {
 public:
  bool Allows(const InterMbType& type) const;

  // After the search of a type, with the motion cost of each partition.
  void Note(const InterMbType& type, std::span<const uint32_t> costs);

 private:
  struct Half {
    std::array<bool, 3> allowed = {true, true, true};  // List 0, list 1, both.
    std::array<uint32_t, 2> listCost = {kNoCost, kNoCost};

    void NoteList(int list, uint32_t cost);
    void NoteBi(uint32_t cost);
  };

  std::array<std::array<Half, 2>, 2> halves_;  // Of 16x8, and of 8x16.
};

}  // namespace jvt
