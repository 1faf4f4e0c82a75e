// Full-width and half-width forms of text (the ASCII range U+0021..U+007E and the space against
// U+FF01..U+FF5E and U+3000).
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Convert {

// Turns the full-width characters of text into their half-width forms; TRUE when one was turned.
BOOL SBCToDBC(CKwStringW& text);
// Turns the half-width characters of text into their full-width forms; TRUE when one was turned.
BOOL DBCToSBC(CKwStringW& text);

}  // namespace Util::Convert
