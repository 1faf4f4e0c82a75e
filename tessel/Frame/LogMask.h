// What the module's log lines may not show. The platform's log keeps every line as it is written,
// so a line that may hold a signed address, a cookie or a server document is masked here first.
#pragma once

#include <string_view>

#include "kw/plinth/KwString.h"

// text with the sign, the client key and the value of every "key=" or "clientkey=" item (a whole
// name, any case) replaced by "***".
CKwStringW MaskSecretsForLog(std::u16string_view text);
inline CKwStringW MaskSecretsForLog(const CKwStringW& text) { return MaskSecretsForLog(text.View()); }
