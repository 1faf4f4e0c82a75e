// CAppGroupChatSession: the chat session behind a group or campus-group chat window. It decorates
// the host's default session: the question whether the window may close goes to the chat-frame
// event extensions, and event 191 starts a new discussion from the group chat, which is opened
// when the server has made it.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/ChatSession.h"

inline constexpr CLSID CLSID_AppGroupChatSession = "{D2D4AE85-1618-4F79-B634-09A39FA91EC4}"_guid;

// The session's own id, the one the chat-frame manager creates it by.
struct IAppGroupChatSession : IRbChatSession {
  KW_INTERFACE(IRbChatSession, "{05D5EABE-F0BE-4115-862C-F8156FDAEEF7}");
};

class CAppGroupChatSession
    : public CVuDelegatingBase<IRbChatSession, IAppGroupChatSession, IRbChatSessionSecond, IAppChatFrameEventHandler,
                               IProvideClassInfo> {
 public:
  CAppGroupChatSession();

  // IRbChatSession
  HRESULT ConfirmCanClose(BOOL* canClose) override;
  // IAppChatFrameEventHandler
  HRESULT HandleEvent(DWORD eventId, IKwData* data) override;

  // The answer to the discussion request of event 191.
  HRESULT OnCreateDiscussResult(LONG code, IKwData* result);

 private:
  // The failure box over the session's window; nothing without a view or window.
  void ShowFailureBox(LPCWSTR message);

  CSinkHolder<CKwCallback<CAppGroupChatSession>> m_createDiscussCallback{this};
};
