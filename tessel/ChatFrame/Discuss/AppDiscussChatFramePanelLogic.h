// CAppDiscussChatFramePanelLogic: the logic of a discussion chat window's view. It decorates the
// host's default panel logic: it gives the window the discussion's name and icon and its first
// size, takes the window's sizes from the module configuration, and gives each sub-control of the
// window its discussion logic.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/ChatFramePanel.h"

inline constexpr CLSID CLSID_AppDiscussChatFramePanelLogic = "{385022E2-593B-4440-8FFE-0501CE979B57}"_guid;

// The logic's own id, the one the chat-frame manager creates it by.
struct IAppDiscussChatFramePanelLogic : IAppChatFramePanelLogic {
  KW_INTERFACE(IAppChatFramePanelLogic, "{6868039D-6B94-4F49-B49E-0DA1D239A2F5}");
};

class CAppDiscussChatFramePanelLogic
    : public CVuDelegatingBase<IAppChatFramePanelLogic, IAppDiscussChatFramePanelLogic, IProvideClassInfo> {
 public:
  CAppDiscussChatFramePanelLogic();

  // IAppChatFramePanelLogic
  HRESULT InitChatFrameItems(IAppChatFrameItems* items) override;
  HRESULT AttachLogic(IUnknown* subCtrl) override;
  HRESULT OnPanelCreated() override;
  HRESULT GetMinSize(BOOL withSidebar, SIZE* size) override;
  HRESULT GetDefaultSize(BOOL withSidebar, SIZE* size) override;
  HRESULT GetSidebarDefaultSize(SIZE* size) override;
};
