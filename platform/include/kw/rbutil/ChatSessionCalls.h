// Further chat-session calls of the IM libraries, answered from the chat-frame framework's table
// of open chats (kw/trellis/ChatFrames.h): the main window of a chat, chat-frame events sent to a
// chat's window, tip lines in a chat, and the names and checks the chat windows use.
//
// Journal lines: "chattip.line group 5001 0 \"text\"" for a tip line; "chatsession.open 5001 type 1
// options RECORD" for a chat opened; "chatframe.sidebar-tab 5001 type 1 TAB" for a side-bar tab chosen. An event reaches the
// window's view (its IAppChatFrameEventHandler), which journals it ("chatframe.event view ...").
#pragma once

#include <string>
#include <vector>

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

// Opens the chat window of uin (chat type 1 a group); recorded, not opened.
HRESULT OpenChatSession(DWORD uin, DWORD chatType, IKwData* options);
// Chooses the side-bar tab the chat's window shows (its text, for example a tab GUID or
// "GroupControl"); recorded, with the calls in kw::SelectedSidebarTabs().
HRESULT SelSidebarTabInChatFrame(DWORD uin, DWORD chatType, CKwStringW tab);

}  // namespace Util::ChatSession

namespace kw {

struct SidebarTabChoice {
  DWORD uin = 0;
  DWORD chatType = 0;
  std::u16string tab;
};
// Every side-bar tab choice since the last reset, in order.
std::vector<SidebarTabChoice> SelectedSidebarTabs();

}  // namespace kw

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
