// The security tip of a chat window from the common server configuration (item 7, 18): the first
// "Text" record of the chat kind under "ChatFrameCfg" / "SecurityTips", matched exactly.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/HResult.h"
#include "kw/com/Types.h"

// Copies the tip of kind type ("Group", "Discuss") into *text. E_POINTER for a null out;
// E_NOTIMPL, *text null, when there is no document, it does not parse, a step is missing or no
// record is of that kind. Log lines go under logFunction.
HRESULT ReadSecurityTips(LPCWSTR type, BSTR* text, LPCWSTR logFunction);
