// CAppDiscussChatFramePanelCtrl: the view of a discussion chat window. It decorates the host's
// default panel control and only names the window's markup; every event goes to the host's control.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/ChatFramePanel.h"

inline constexpr CLSID CLSID_AppDiscussChatFramePanelCtrl = "{5ED6F438-1C6C-4696-AD4B-4BB5EC6AFB7F}"_guid;

// The control's own id, the one the chat-frame manager creates it by.
struct IAppDiscussChatFramePanelCtrl : IDispatch {
  KW_INTERFACE(IDispatch, "{2395498F-AEB9-408B-90BA-CCF25182B62A}");
};

class CAppDiscussChatFramePanelCtrl
    : public CVuDelegatingBase<IAppChatFramePanelCtrl, IAppDiscussChatFramePanelCtrl, IAppChatFramePanelCtrl,
                               IVuElementSecond, IVuElementThird, IVuEventSource, IAppChatView,
                               IAppChatFrameEventHandler, IAppChatFrame, IProvideClassInfo> {
 public:
  CAppDiscussChatFramePanelCtrl();

  // IAppChatFramePanelCtrl
  HRESULT GetDumlResource(BSTR* out) override;
};
