#include <type_traits>

#include "core/mb_neighbours.h"
#include "core/simd_sse2.h"

namespace jvt {

void MbNeighbourRow::StoreMbNeighbourInfoSSE2(const MbContext& context, int slot) {
  StoreWith(context, slot, []<typename Part>(Part& to, const std::type_identity_t<Part>& from) {
    static_assert(std::is_trivially_copyable_v<Part> && alignof(Part) == sizeof(__m128i));
    for (size_t i = 0; i < sizeof(Part) / sizeof(__m128i); ++i) {
      sse2::Store(reinterpret_cast<__m128i*>(&to) + i,
                  sse2::Load(reinterpret_cast<const __m128i*>(&from) + i));
    }
  });
}

}  // namespace jvt
