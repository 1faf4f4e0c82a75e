/*
 * Accepts text made only of the digits 0 to 9 whose value lies between 10000 and 4294967295.
 */
#include "kw/basalt/AccountCheck.h"

#include <cstdint>

namespace Util::Misc {

BOOL IsValidAccount(LPCWSTR text) {
  if (!text || !*text) return FALSE;
  uint64_t value = 0;
  for (const char16_t* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return FALSE;
    value = value * 10 + static_cast<uint64_t>(*p - u'0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > 0xFFFFFFFFull) return FALSE;
  }
  return value >= 10000 ? TRUE : FALSE;
}

}  // namespace Util::Misc
