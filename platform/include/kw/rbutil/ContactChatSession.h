// Opening a chat with one person. Recorded, not shown: journal line "chatsession.contact UIN
// {record}".
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"

namespace Util::ChatSession {

// Opens the chat with uin; the record says how (a temporary chat from a group: {dwGroupUin,
// cTempSessionType, cCFSource}). E_INVALIDARG for uin 0.
HRESULT OpenContactChatSession(DWORD uin, IKwData* record);

}  // namespace Util::ChatSession
