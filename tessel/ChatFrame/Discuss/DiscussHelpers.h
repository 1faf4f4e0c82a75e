// Helpers shared by the discussion window's logics and the chat-message logics.
#pragma once

#include "kw/com/Types.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

// The discussion id of a chat-frame part (anything answering IAppChatFrameLogic) through its
// chat-frame type; 0 when the part is not in a discussion window or a step fails.
DWORD GetChatFrameDiscussId(IUnknown* chatFramePart);

// Item (type, subtype) of the common server configuration as a record tree: element names become
// keys of arrays of records, attributes text keys. E_INVALIDARG for a null out or when the service
// or the item is missing, E_POINTER when the item holds no document, E_FAIL when the document does
// not parse (the new record is then still in *out for the caller to release).
HRESULT ReadServerConfigXml(WORD type, DWORD subtype, IKwData** out);
