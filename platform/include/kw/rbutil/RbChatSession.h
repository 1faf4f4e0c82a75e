// Chat-session calls by chat-frame type, answered from the chat-frame framework's table of open
// chats (kw/trellis/ChatFrames.h). Note the argument order: the chat type comes first here.
#pragma once

#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/ChatSession.h"
#include "kw/plinth/KwData.h"

namespace Util::RbChatSession {

// A new chat-frame type for (chat type, id): 1 a group (the campus type for a campus group), 3 a
// discussion. The fourth argument is not read. E_INVALIDARG for another chat type or id 0.
HRESULT CreateChatFrameType(DWORD chatType, DWORD id, IRbChatFrameType** type, IKwData* reserved);

// The open session of the type's chat, or a new one (without a window). The second argument is
// not read. E_INVALIDARG for a null or unknown type, E_POINTER for a null out.
HRESULT GetKwChatSession(IRbChatFrameType* type, IKwData* reserved, IRbChatSession** session);

}  // namespace Util::RbChatSession
