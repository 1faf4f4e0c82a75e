// Text helpers the tool bar classes share: button ids from decimal texts, record texts, and the
// scheme check of server-given addresses.
#pragma once

#include <string>
#include <string_view>

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

// A decimal text as the configuration writes numbers (leading white space and a sign allowed, the
// conversion stops at the first non-digit, no digits give 0).
int DecimalValue(std::u16string_view text);

// The 16-bit button or menu item id of a decimal text: 0 (inert) unless the value lies in
// 1..65535, so that an id beyond 16 bits cannot stand in for another button.
WORD ButtonIdFromText(std::u16string_view text);

// A text field of a record; empty when missing.
CKwStringW RecordText(IKwDataRead* record, LPCWSTR key);

