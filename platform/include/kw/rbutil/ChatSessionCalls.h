// Further chat-session calls of the IM libraries, answered from the chat-frame framework's table
// of open chats (kw/trellis/ChatFrames.h): the main window of a chat, chat-frame events sent to a
// chat's window, tip lines in a chat, and the names and checks the chat windows use.
//
// Journal lines: "chattip.line group 5001 0 \"text\"" for a tip line. An event reaches the
// window's view (its IAppChatFrameEventHandler), which journals it ("chatframe.event view ...").
#pragma once

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuElement.h"

namespace Util::ChatSession {

// The window of the open chat (uin, session type; 1 a group, 3 a discussion); null when the chat
// has no open window.
kw::ComPtr<IVuElement> GetChatSessionMainWnd(DWORD uin, DWORD sessionType);

// Sends the event to the view of the chat's window; a discussion request (191) goes to the chat's
// session instead. E_FAIL when the chat has no window.
HRESULT ChatFrameEvent(DWORD uin, DWORD chatType, DWORD eventId, IKwData* data);

}  // namespace Util::ChatSession

namespace Util::RbChatSession {

// The same, for the chat a chat-frame type stands for; E_INVALIDARG for a null or unknown type.
HRESULT ChatFrameEvent(IUnknown* chatFrameType, DWORD eventId, IKwData* data);

// Writes a tip line (with an icon index) into the chat's session; the last argument is not read.
// E_INVALIDARG for a null or unknown type or a null text.
HRESULT WriteMsgTipInChatSession(IUnknown* chatFrameType, int iconIndex, LPCWSTR text, DWORD reserved);

}  // namespace Util::RbChatSession

namespace Util::Account {

// The account name of a uin: its decimal text here.
CKwStringW GetAccountName(DWORD uin);

}  // namespace Util::Account

namespace Util::Contact {

// "nick(account)" for a uin the world knows by a nickname (the own account, a contact or a member
// of a group), else the account name alone.
CKwStringW GetCombineName(DWORD uin, const CKwStringW& accountName);
// "nick(account)", or the account alone when the nickname is empty.
CKwStringW GetCombineName(const CKwStringW& accountName, const CKwStringW& nickname);

}  // namespace Util::Contact

namespace Util::Misc {

// 0 when text is a uin (decimal digits only, no sign or blank, from 10000 to 4294967295); 1 otherwise.
int CheckUinValid(LPCWSTR text);

}  // namespace Util::Misc

// The report id that the platform keeps for a key: here the key itself.
CKwStringW KwLoadReportId(LPCWSTR key);
