// What the group and the discussion chat sessions share: the question whether a window may close,
// put to the chat-frame event extensions.
#pragma once

#include "kw/com/Unknown.h"

// The group uin (groupChat) or the discussion id of a session's chat-frame type (from its
// GetChatFrameType); 0 when a step fails.
DWORD GetSessionChatId(IUnknown* session, bool groupChat);

// Asks every IChatFrameExt extension OnComfirmCanCloseCF(id, 0, &answer) in list order, starting
// from TRUE, and stops after the first that leaves the answer FALSE. A null canClose asks nothing.
// S_OK.
HRESULT ConfirmCanCloseByExtensions(DWORD id, BOOL* canClose);
