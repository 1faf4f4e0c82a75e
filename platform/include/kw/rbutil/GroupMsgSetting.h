// The group settings the message-setting menu changes: picture blocking (the group's basic
// information field "bForbidPic"), the attend-content settings window and tip lines written into a
// group's chat session by uin.
//
// Journal lines: "group.forbidpic GROUP 0|1", "attendcontent.show GROUP",
// "chattip.line group GROUP ICON \"text\"".
#pragma once

#include "kw/com/HResult.h"
#include "kw/com/Types.h"

namespace Util::Group {

// TRUE when the group's pictures are blocked; FALSE for a group the world does not hold.
BOOL IsGroupForbidPic(DWORD groupUin);
// Blocks or lets through the group's pictures; E_FAIL for a group the world does not hold.
HRESULT SetGroupForbidPic(DWORD groupUin, BOOL forbid);

}  // namespace Util::Group

namespace Util::ChatSession {

// Writes a tip line into the session of (uin, session type); the last argument is not read.
// E_INVALIDARG for a null text.
HRESULT WriteMsgTipInChatSession(DWORD uin, DWORD sessionType, int iconIndex, LPCWSTR text, DWORD reserved);

}  // namespace Util::ChatSession
