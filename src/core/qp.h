// Quantisation parameters: their range, their packed form and the chroma QP.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace jvt {

inline constexpr int kMaxQp = 51;
inline constexpr int kQpCount = kMaxQp + 1;
inline constexpr int kMaxChromaQpOffset = 12;

constexpr int ClipQp(int qp) { return std::clamp(qp, 0, kMaxQp); }

// A QP as the quantisers take it: (qp % 6) << 5 | qp / 6, the row of the scale table and the shift.
class PackedQp {
 public:
  constexpr PackedQp() = default;
  constexpr explicit PackedQp(int qp) : byte_(static_cast<uint8_t>((qp % 6) << 5 | qp / 6)) {}

  constexpr int Remainder() const { return byte_ >> 5; }
  constexpr int Shift() const { return byte_ & 31; }
  constexpr int Qp() const { return 6 * Shift() + Remainder(); }
  friend constexpr bool operator==(PackedQp, PackedQp) = default;

 private:
  uint8_t byte_ = 0;
};

// QPc by qPI (H.264 Table 8-15).
inline constexpr auto ChromaQpTables = [] {
  constexpr int kFirstReduced = 30;
  constexpr uint8_t kReduced[] = {29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36,
                                  36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};
  std::array<uint8_t, kQpCount> table{};
  for (int qp = 0; qp < kQpCount; ++qp) {
    table[qp] = qp < kFirstReduced ? static_cast<uint8_t>(qp) : kReduced[qp - kFirstReduced];
  }
  return table;
}();

constexpr int GetChromaQp(int qp, int chroma_qp_index_offset) {
  return ChromaQpTables[ClipQp(qp + chroma_qp_index_offset)];
}

constexpr PackedQp GetChromaQpPacked(int qp, int chroma_qp_index_offset) {
  return PackedQp(GetChromaQp(qp, chroma_qp_index_offset));
}

}  // namespace jvt
