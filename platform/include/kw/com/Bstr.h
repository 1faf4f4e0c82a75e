// BSTR with its real layout: a 32-bit byte length, the UTF-16 characters, a terminating zero.
// A null BSTR counts as the empty text.
#pragma once

#include <string>
#include <string_view>

#include "kw/com/Types.h"

using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
int SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace kw {

BSTR AllocBstr(std::u16string_view text);
inline std::u16string_view BstrView(BSTR b) { return b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view(); }

// BSTRs allocated and not yet freed, for leak checks at interface boundaries.
long LiveBstrCount();

}  // namespace kw
