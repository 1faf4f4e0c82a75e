/*
 * Converts text in place between full-width and ASCII forms, reporting whether any character
 * changed.
 */
#include "kw/plinth/WidthConvert.h"

namespace Util::Convert {

BOOL SBCToDBC(CKwStringW& text) {
  BOOL changed = FALSE;
  for (char16_t& c : text.str()) {
    // The wide space lies outside the shifted range, where U+FF21 minus 0xFEE0 gives 0x41, "A".
    if (c == 0x3000) {
      c = u' ';
      changed = TRUE;
    } else if (c >= 0xFF01 && c <= 0xFF5E) {
      c = static_cast<char16_t>(c - 0xFEE0);
      changed = TRUE;
    }
  }
  return changed;
}

BOOL DBCToSBC(CKwStringW& text) {
  BOOL changed = FALSE;
  for (char16_t& c : text.str()) {
    if (c == u' ') {
      c = 0x3000;
      changed = TRUE;
    } else if (c >= 0x21 && c <= 0x7E) {
      c = static_cast<char16_t>(c + 0xFEE0);
      changed = TRUE;
    }
  }
  return changed;
}

}  // namespace Util::Convert
