// CAppDiscussChatSession: the chat session behind a discussion chat window. It decorates the
// host's default session: attaching the window is reported, the question whether the window may
// close goes to the chat-frame event extensions, and the session closes itself when its discussion
// reports event 104.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/ChatSession.h"

inline constexpr CLSID CLSID_AppDiscussChatSession = "{13D3D51F-A128-4E77-8108-D2F282AE7CF8}"_guid;

// The session's own id, the one the chat-frame manager creates it by.
struct IAppDiscussChatSession : IRbChatSession {
  KW_INTERFACE(IRbChatSession, "{B6214A7F-5642-44FF-91CC-54326A5EA1B1}");
};

class CAppDiscussChatSession
    : public CVuDelegatingBase<IRbChatSession, IAppDiscussChatSession, IRbChatSessionSecond,
                               IAppChatFrameEventHandler, IProvideClassInfo> {
 public:
  CAppDiscussChatSession();
  ~CAppDiscussChatSession() override;

  // IRbChatSession
  HRESULT AttachChatView(IUnknown* view, DWORD param) override;
  HRESULT ConfirmCanClose(BOOL* canClose) override;

  // Discussion events.
  HRESULT OnDiscussEvent(DWORD eventId, DWORD param1, DWORD discussId, DWORD param2, DWORD param3);

 private:
  CSinkHolder<CKwDiscussEventExt<CAppDiscussChatSession>> m_discussEvent{this};
  bool m_bDiscussEventRegistered = false;
};
