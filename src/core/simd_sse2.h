// Loads, stores and small idioms that the SSE2 kernels share. For *_sse2 files only.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace jvt::sse2 {

// 16 bytes on a 16-byte boundary.
inline __m128i Load(const void* from) { return _mm_load_si128(static_cast<const __m128i*>(from)); }
inline void Store(void* to, __m128i value) { _mm_store_si128(static_cast<__m128i*>(to), value); }

// 16 bytes anywhere.
inline __m128i LoadUnaligned(const void* from) {
  return _mm_loadu_si128(static_cast<const __m128i_u*>(from));
}
inline void StoreUnaligned(void* to, __m128i value) {
  _mm_storeu_si128(static_cast<__m128i_u*>(to), value);
}

// The low 2, 4, 8 or 16 bytes of a register, anywhere. A load zeroes the others.
template <int kBytes>
inline __m128i LoadLow(const void* from) {
  if constexpr (kBytes == 16) {
    return LoadUnaligned(from);
  } else {
    uint64_t bits = 0;
    std::memcpy(&bits, from, kBytes);
    return _mm_cvtsi64_si128(static_cast<int64_t>(bits));
  }
}
template <int kBytes>
inline void StoreLow(void* to, __m128i value) {
  std::memcpy(to, &value, kBytes);
}

// The low or the high eight bytes as 16-bit lanes.
inline __m128i WidenLow(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }
inline __m128i WidenHigh(__m128i bytes) { return _mm_unpackhi_epi8(bytes, _mm_setzero_si128()); }

// Sixteen predicted samples plus their residual: each sum wraps in 16 bits and is then clipped.
inline __m128i AddResidual(__m128i prediction, const int16_t* residual) {
  return _mm_packus_epi16(_mm_add_epi16(WidenLow(prediction), Load(residual)),
                          _mm_add_epi16(WidenHigh(prediction), Load(residual + 8)));
}

// Stores sixteen source samples less their prediction.
inline void StoreResidual(int16_t* residual, __m128i source, __m128i prediction) {
  Store(residual, _mm_sub_epi16(WidenLow(source), WidenLow(prediction)));
  Store(residual + 8, _mm_sub_epi16(WidenHigh(source), WidenHigh(prediction)));
}

inline __m128i AbsDiffBytes(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}
inline __m128i AbsWords(__m128i words) {
  return _mm_max_epi16(words, _mm_sub_epi16(_mm_setzero_si128(), words));
}

// `when_set` in the bits of `mask` that are set, `when_clear` in the others.
inline __m128i Select(__m128i mask, __m128i when_set, __m128i when_clear) {
  return _mm_or_si128(_mm_and_si128(mask, when_set), _mm_andnot_si128(mask, when_clear));
}

// The sum of the four 32-bit lanes.
inline int SumLanes(__m128i lanes) {
  lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtsi128_si32(_mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1))));
}

}  // namespace jvt::sse2
