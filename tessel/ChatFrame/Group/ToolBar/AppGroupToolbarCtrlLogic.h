// CAppGroupToolbarCtrlLogic: the top tool bar of a group chat window. It decorates the host's group
// tool-bar logic: builds the bar from markup, lets the tool bar manager add the group's configured
// buttons, binds the setting button and its menu, asks for the group's own button list 1.5 s
// later, and serves the side-bar tabs and two extension buttons (the chat view service and the
// invitation of members to a new discussion).
#pragma once

#include <map>
#include <memory>

#include "ChatFrame/Group/Advisor/GroupSettingMenuAdvisor.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IChatViewHostService.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuKinds.h"

inline constexpr CLSID CLSID_AppGroupToolbarCtrlLogic = "{2DD56145-C4F0-46BD-91B2-B4EE85D1B456}"_guid;

// The logic's own id, the one the panel logic creates it by.
struct IGroupToolbarCtrlLogic : IAppGroupToolbarCtrlLogic {
  KW_INTERFACE(IAppGroupToolbarCtrlLogic, "{0F9BFE15-D838-40E6-8AED-F1748F229CC5}");
};

// The two extension buttons this logic answers (the "guid" of a command-4 tool bar button).
inline constexpr GUID kToolbarActionCallChatView = "{DF6D0EAE-9C82-4379-9C19-3BBC8390DF7E}"_guid;
inline constexpr GUID kToolbarActionSelectDiscussMembers = "{20765B53-5594-4405-B34F-CE07D5814911}"_guid;

class CAppGroupToolbarCtrlLogic
    : public CVuDelegatingBase<IAppGroupToolbarCtrlLogic, IGroupToolbarCtrlLogic, IAppChatFrameEventHandler,
                               IProvideClassInfo> {
 public:
  CAppGroupToolbarCtrlLogic();
  ~CAppGroupToolbarCtrlLogic() override;

  // IAppChatFrameToolbarCtrlLogic
  HRESULT Create() override;

  HRESULT OnGroupSidebarEnableSet(DWORD groupUin, GUID extId, BOOL enable);
  HRESULT OnGroupSidebarEnableGet(DWORD groupUin, GUID extId, BOOL* enable);
  HRESULT OnGroupSidebarCtrlGet(DWORD groupUin, GUID extId, IUnknown* parent, BSTR url, LONG width,
                                IUnknown** control);
  HRESULT OnToolbarButtonAction(DWORD groupUin, GUID extId);
  HRESULT OnToolbarIconUpdated(WORD buttonId);
  HRESULT OnSelectContactData(IKwData* data);
  HRESULT OnToolbarTimer(DWORD id);
  HRESULT OnToolbarGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data);
  HRESULT OnGroupSettingClick(IKwData* param);
  HRESULT OnGroupSettingDropDown(IKwData* param);

 private:
  DWORD GetGroupUin();
  kw::ComPtr<IUnknown> ChatView();
  void ReportGroupToolbarClick(BYTE type);
  void CreateSettingMenuAdvisor();
  BOOL IsGroupClassExChanged();
  void CallChatViewService();
  void SelectDiscussMembers();

  CSinkHolder<CGToolbarActionEvtExt<CAppGroupToolbarCtrlLogic>> m_actionEvt{this};
  std::map<GUID, kw::ComPtr<IVuWebBrowser>> m_sideBarCtrls;
  CSinkHolder<CGToolbarIconEvtExt<CAppGroupToolbarCtrlLogic>> m_iconEvt{this};
  CSinkHolder<CSCSinkExt<CAppGroupToolbarCtrlLogic>> m_selectSink{this};
  CSinkHolder<CKwTimerCallback<CAppGroupToolbarCtrlLogic>> m_timer{this};
  CSinkHolder<CKwGroupEventExt<CAppGroupToolbarCtrlLogic>> m_groupEvent{this};
  kw::ComPtr<IVuToolBar> m_toolbar;
  CVuEventListenerHelper<CAppGroupToolbarCtrlLogic> m_vuEvents{this};
  std::unique_ptr<CGroupSettingMenuAdvisor> m_settingAdvisor;
  DWORD m_dwGroupClassEx = 0;
};
