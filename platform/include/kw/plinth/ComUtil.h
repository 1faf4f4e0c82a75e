// GUID helpers of the base library: new GUIDs, and GUIDs as registry-form text.
//
// New GUIDs are random unless a test installs a generator (kw::SetGuidGenerator), so that records
// holding new GUIDs are the same on every run. The generator is dropped by kw::ResetPlatform().
#pragma once

#include <functional>

#include "kw/com/Guid.h"
#include "kw/com/HResult.h"
#include "kw/plinth/KwString.h"

// A new GUID; E_POINTER for a null out.
HRESULT CoCreateGuid(GUID* out);

namespace Util::Com {

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (any letter case, braces optional). FALSE, *out
// left as it was, for a null text or a text that is no GUID.
BOOL GuidFromString(LPCWSTR text, GUID* out);
// Registry form with braces, upper-case hexadecimal (38 characters).
CKwStringW GuidToString(REFGUID guid);

}  // namespace Util::Com

namespace kw {

void SetGuidGenerator(std::function<GUID()> generator);

}  // namespace kw
