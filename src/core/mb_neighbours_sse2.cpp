#include <type_traits>

#include "core/mb_neighbours.h"
#include "core/simd_sse2.h"

namespace jvt {
namespace {

using namespace sse2;

// One grid row: the stored records plus the four byte offsets in the 32-bit lanes of `offsets`.
inline void StoreEntryRow(const MotionRecord** to, __m128i stored, __m128i offsets) {
  const __m128i zero = _mm_setzero_si128();
  StoreUnaligned(to, _mm_add_epi64(stored, _mm_unpacklo_epi32(offsets, zero)));
  StoreUnaligned(to + 2, _mm_add_epi64(stored, _mm_unpackhi_epi32(offsets, zero)));
}

// The sixteen entries are the stored records plus 16 x record number in bytes, formed in the
// lanes of registers and written two at a time.
void PointGridAtRecordsSSE2(const MotionRecord** grid, int grid_stride, const MotionRecord* stored,
                            const std::array<uint8_t, kLumaBlocks>& record_of_raster) {
  static_assert(sizeof(MotionRecord) == 16 && kLumaBlocks == 16);
  // Record numbers are below 16, so shifting the 16-bit lanes moves no bit into the next byte.
  const __m128i offsets = _mm_slli_epi16(LoadUnaligned(record_of_raster.data()), 4);
  const __m128i rows01 = WidenLow(offsets), rows23 = WidenHigh(offsets);
  const __m128i zero = _mm_setzero_si128();
  const __m128i base = _mm_set1_epi64x(reinterpret_cast<int64_t>(stored));
  StoreEntryRow(grid, base, _mm_unpacklo_epi16(rows01, zero));
  StoreEntryRow(grid + grid_stride, base, _mm_unpackhi_epi16(rows01, zero));
  StoreEntryRow(grid + 2 * grid_stride, base, _mm_unpacklo_epi16(rows23, zero));
  StoreEntryRow(grid + 3 * grid_stride, base, _mm_unpackhi_epi16(rows23, zero));
}

}  // namespace

void MbNeighbourRow::StoreMbNeighbourInfoSSE2(const MbContext& context, int slot) {
  StoreWith(
      context, slot,
      []<typename Part>(Part& to, const std::type_identity_t<Part>& from) {
        static_assert(std::is_trivially_copyable_v<Part> && alignof(Part) == sizeof(__m128i));
        for (size_t i = 0; i < sizeof(Part) / sizeof(__m128i); ++i) {
          Store(reinterpret_cast<__m128i*>(&to) + i,
                Load(reinterpret_cast<const __m128i*>(&from) + i));
        }
      },
      PointGridAtRecordsSSE2);
}

}  // namespace jvt
