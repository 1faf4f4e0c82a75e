// The chat sessions of the chat-frame framework: one open session per chat (chat type and uin),
// made by the chat-frame components' factories (kw/trellis/ChatFrames.h says how).
//
// Chat types: 1 group (a campus group too), 3 discussion (ChatFrame::CFChatType). The uin is the
// group uin or the discussion id.
#pragma once

#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/ChatSession.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"

namespace Util::ChatSession {

// A new chat-frame type of the host for (uin, chat type): a group type, the campus type for a
// campus group, or a discussion type; GetUin gives uin. The fourth argument is not read.
// E_INVALIDARG for another chat type or uin 0, E_POINTER for a null out.
HRESULT CreateChatFrameType(DWORD uin, DWORD chatType, IRbChatFrameType** type, IKwData* reserved);

// The open session of the type's chat: S_OK with it; S_FALSE and null when none is open;
// E_INVALIDARG for a null or unknown type, E_POINTER for a null out.
HRESULT QueryChatSession(IUnknown* type, IRbChatSession** session);

// The open session of (uin, chat type), null when none is open.
kw::ComPtr<IRbChatSession> QueryKwChatSession(DWORD uin, DWORD chatType);

// The open session of (uin, chat type); when none is open a new one is opened (without a window).
// Null when none can be made. The third argument is not read.
kw::ComPtr<IRbChatSession> GetKwChatSession(DWORD uin, DWORD chatType, IKwData* reserved);

// TRUE when a session of (uin, chat type) is open, with or without a window.
BOOL IsChatSessionOpen(DWORD uin, DWORD chatType);

}  // namespace Util::ChatSession
