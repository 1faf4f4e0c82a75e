// The host's and the tests' side of the chat-frame framework: its table of open chats and the
// way it opens a chat window.
//
// Parts of a window come from the chat-frame components: the sinks that the manifest's components
// handed out for IAppChatFrameComponetFactory (kw::AddComponent), asked in manifest order. A
// factory that answers E_NOTIMPL does not serve the chat's kind and the next one is asked; any
// other failure ends the request with that failure. A session that no factory serves is the host's
// default session (IRbChatSession); a view that no factory serves cannot be made.
//
// Opening a session: the chat-frame type is made (Util::ChatSession::CreateChatFrameType), the
// session is made and given the type with Init(type, 0), and the chat is open. Opening a window:
// the session is found or opened, the view is made with CreateChatView(type, 0), placed in a new
// window (an IVuFrame element named "ChatFrame"), and attached with the session's
// AttachChatView(view, 0).
//
// A session is open until its GetSessionFlags answers bit 0 (the host's default session sets it in
// CloseSession); the table then lets it go at its next use (every function here looks first), and
// closes its window. The session is never let go from inside its own call.
//
// Journal lines: "chatsession.open group 5001", "chatwindow.open group 5001",
// "chatsession.close group 5001" (chat types print as "group" and "discuss").
#pragma once

#include <string>
#include <vector>

#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/ChatSession.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuElement.h"

namespace kw::chat {

struct OpenChat {
  DWORD chatType = 0;
  DWORD uin = 0;
  ComPtr<IRbChatFrameType> type;
  ComPtr<IRbChatSession> session;
  ComPtr<IUnknown> view;     // what CreateChatView gave; null while the chat has no window
  ComPtr<IVuElement> frame;  // the window the view is in
};

// "group", "discuss", or the number.
std::string ChatTypeName(DWORD chatType);

// The chat a chat-frame type stands for: chat type 3 for a discussion type, 1 for a group or campus
// type, with its uin. false when the object is neither.
bool DescribeChatFrameType(IUnknown* type, DWORD* chatType, DWORD* uin);

// The open chat of (chat type, uin); false when none is open.
bool FindOpenChat(DWORD chatType, DWORD uin, OpenChat* out = nullptr);
// Every open chat, in the order opened.
std::vector<OpenChat> OpenChats();

// The open session of the type's chat, or a new one (Init(type, 0) done). *out is held.
HRESULT GetOrOpenSession(IRbChatFrameType* type, IRbChatSession** out);

// Opens the chat's window as the framework does (see above). S_FALSE when the chat already has a
// window; the failure of the session or view request otherwise. *opened (when given) is the chat.
HRESULT OpenChatWindow(DWORD chatType, DWORD uin, OpenChat* opened = nullptr);

// Lets go the sessions that were closed and closes their windows (done by every function here).
void SweepClosedChats();

// Closes every window and lets every session go without closing it (reset, module unload).
void DropAllChats();

}  // namespace kw::chat
