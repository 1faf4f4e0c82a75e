// GUID helpers of the base library: new GUIDs (kw/plinth/CoGuid.h), and GUIDs as registry-form text.
#pragma once

#include "kw/com/Guid.h"
#include "kw/com/HResult.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/KwString.h"

namespace Util::Com {

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (any letter case, braces optional). FALSE, *out
// left as it was, for a null text or a text that is no GUID.
BOOL GuidFromString(LPCWSTR text, GUID* out);
// Registry form with braces, upper-case hexadecimal (38 characters).
CKwStringW GuidToString(REFGUID guid);

}  // namespace Util::Com
