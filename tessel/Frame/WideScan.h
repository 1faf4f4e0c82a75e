// Scans of UTF-16 texts sixteen bytes at a time, for the log path, where measuring and searching
// short texts unit by unit was a good part of a line's cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace WideScan {

// The length of a terminated text. The loads are aligned, so a load never crosses into another
// page: the block that holds the terminator may run past the text without any risk of a fault.
#if defined(__SSE2__)
__attribute__((no_sanitize_address))
#endif
inline size_t Length(const char16_t* s) {
#if defined(__SSE2__)
  const uintptr_t address = reinterpret_cast<uintptr_t>(s);
  if ((address & 1) == 0) {
    const __m128i zero = _mm_setzero_si128();
    const char16_t* p = reinterpret_cast<const char16_t*>(address & ~uintptr_t{15});
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero)));
    mask &= ~0u << (address & 15);  // units before the text are not its own
    while (mask == 0) {
      p += 8;
      mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero)));
    }
    return static_cast<size_t>(p + __builtin_ctz(mask) / 2 - s);
  }
#endif
  return std::char_traits<char16_t>::length(s);
}

// The first position at or after `from` that holds c, or npos.
inline size_t Find(std::u16string_view text, char16_t c, size_t from = 0) {
  const char16_t* p = text.data();
  const size_t n = text.size();
  size_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
  for (; i + 8 <= n; i += 8) {
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), wanted)));
    if (mask) return i + __builtin_ctz(mask) / 2;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == c) return i;
  return std::u16string_view::npos;
}

}  // namespace WideScan
