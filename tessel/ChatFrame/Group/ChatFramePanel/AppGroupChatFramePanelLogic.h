// CAppGroupChatFramePanelLogic: the logic of a group chat window's view. It decorates the host's
// default panel logic: it gives the window the group's name and head icons (and renames it when the
// group's information changes), takes the window's sizes from the module configuration, and gives
// each sub-control of the window its group logic. The campus-group panel logic wraps it.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/ChatFramePanel.h"

inline constexpr CLSID CLSID_AppGroupChatFramePanelLogic = "{9525122B-5E01-4F46-BAC3-A2A8CA5E96C1}"_guid;

// The logic's own id, the one the chat-frame manager and the campus panel logic create it by.
struct IAppGroupChatFramePanelLogic : IAppChatFramePanelLogic {
  KW_INTERFACE(IAppChatFramePanelLogic, "{87518BFE-9436-4F7B-ACB0-05E80B50215D}");
};

class CAppGroupChatFramePanelLogic
    : public CVuDelegatingBase<IAppChatFramePanelLogic, IAppGroupChatFramePanelLogic, IProvideClassInfo> {
 public:
  CAppGroupChatFramePanelLogic();
  ~CAppGroupChatFramePanelLogic() override;

  // IAppChatFramePanelLogic
  HRESULT InitChatFrameItems(IAppChatFrameItems* items) override;
  HRESULT AttachLogic(IUnknown* subCtrl) override;
  HRESULT SetPanelMode(DWORD mode) override;
  HRESULT GetMinSize(BOOL withSidebar, SIZE* size) override;
  HRESULT GetDefaultSize(BOOL withSidebar, SIZE* size) override;
  HRESULT GetSidebarDefaultSize(SIZE* size) override;

  // Group event handler: event 3, the group's information changed, renames the window.
  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data);

 private:
  // The group uin of the window, through the logic's chat-frame type; 0 when a step fails.
  DWORD GetGroupUin();

  CSinkHolder<CKwGroupEventExt<CAppGroupChatFramePanelLogic>> m_groupEvent{this};
  bool m_bGroupEventRegistered = false;
};
