// Scans over UTF-16 text that the records, the text conversions, the formatter and the log store share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kw::text {

// The length of a terminated text, eight characters at a time. Each load is aligned, so it never
// reaches into a page the text does not; the bytes it reads past the end are not looked at, which
// the address sanitizer cannot know.
#if defined(__SSE2__)
__attribute__((no_sanitize_address)) inline size_t Length(const char16_t* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  if (at & 1) return std::char_traits<char16_t>::length(p);
  const __m128i zero = _mm_setzero_si128();
  const auto* chunk = reinterpret_cast<const __m128i*>(at & ~uintptr_t{15});
  unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(chunk), zero)));
  zeros &= ~0u << (at & 15);
  while (!zeros) zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(++chunk), zero)));
  const uintptr_t end = reinterpret_cast<uintptr_t>(chunk) + static_cast<unsigned>(__builtin_ctz(zeros));
  return (end - at) / 2;
}

// The same, and whether every character is below 256 (the high bytes of the characters before the
// end are gathered on the way).
__attribute__((no_sanitize_address)) inline size_t Length(const char16_t* p, bool* narrow) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  if (at & 1) {
    size_t n = 0;
    char16_t any = 0;
    while (p[n]) any |= p[n++];
    *narrow = any < 0x100;
    return n;
  }
  const __m128i zero = _mm_setzero_si128();
  const auto* chunk = reinterpret_cast<const __m128i*>(at & ~uintptr_t{15});
  unsigned valid = ~0u << (at & 15);  // the bytes of this chunk that belong to the text so far
  unsigned wide = 0;                  // bytes of characters at or above 256
  for (;; ++chunk, valid = ~0u) {
    const __m128i v = _mm_load_si128(chunk);
    const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero))) & valid & 0xFFFF;
    const unsigned high = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(v, 8), zero)));
    if (zeros) {
      const unsigned end = static_cast<unsigned>(__builtin_ctz(zeros));
      wide |= high & valid & ((1u << end) - 1);
      *narrow = wide == 0;
      return (reinterpret_cast<uintptr_t>(chunk) + end - at) / 2;
    }
    wide |= high & valid & 0xFFFF;
  }
}
#else
inline size_t Length(const char16_t* p) { return std::char_traits<char16_t>::length(p); }
inline size_t Length(const char16_t* p, bool* narrow) {
  size_t n = 0;
  char16_t any = 0;
  while (p[n]) any |= p[n++];
  *narrow = any < 0x100;
  return n;
}
#endif

// A terminated text as a view (empty for null), its length found as above.
inline std::u16string_view View(const char16_t* p) {
  return p ? std::u16string_view(p, Length(p)) : std::u16string_view();
}

// How many of the n characters at p, from the start, are ASCII; counted eight at a time.
inline size_t AsciiPrefix(const char16_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    char16_t any = 0;
    for (size_t k = 0; k < 8; ++k) any |= p[i + k];
    if (any >= 0x80) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The same for UTF-8 bytes.
inline size_t AsciiPrefix(const unsigned char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    unsigned char any = 0;
    for (size_t k = 0; k < 8; ++k) any |= p[i + k];
    if (any >= 0x80) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The first position at or after `from` that holds c, or npos; eight characters at a time.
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

}  // namespace kw::text
