// CAppGroupChatFramePanelCtrl: the view of a group chat window. It decorates the host's default
// panel control: it names the window's markup, and when the window is activated it tells the
// chat-frame event extensions that the group's window got the focus instead of passing the event on.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/ChatFramePanel.h"

inline constexpr CLSID CLSID_AppGroupChatFramePanelCtrl = "{02B8B66E-B532-4737-84CC-A272C05BBBE8}"_guid;

// The control's own id, the one the chat-frame manager creates it by.
struct IAppGroupChatFramePanelCtrl : IDispatch {
  KW_INTERFACE(IDispatch, "{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6}");
};

class CAppGroupChatFramePanelCtrl
    : public CVuDelegatingBase<IAppChatFramePanelCtrl, IAppGroupChatFramePanelCtrl, IAppChatFramePanelCtrl,
                               IVuElementSecond, IVuElementThird, IVuEventSource, IAppChatView,
                               IAppChatFrameEventHandler, IAppChatFrame, IProvideClassInfo> {
 public:
  CAppGroupChatFramePanelCtrl();

  // IAppChatFramePanelCtrl
  HRESULT GetDumlResource(BSTR* out) override;
  // IAppChatFrameEventHandler
  HRESULT HandleEvent(DWORD eventId, IKwData* data) override;

 private:
  // The group uin of the window, through the control's logic and its chat-frame type; 0 when a
  // step fails.
  DWORD GetGroupUin();
};
