// CGToolbarActionMgr: runs the actions of the group tool bar's configured buttons and menu items
// (service IGToolbarActionMgr) and answers the chat window's questions about the side-bar tabs it
// opened.
//
// DoAction counts the click ("reportId") and runs "cmd": 1 opens the extension tab "guid" (the
// IGToolbarActionEvt extensions hear that it is enabled, this object serves the tab at the window's
// tab point), 2 opens the address "param" (http or https only), 3 asks the window to show the tab
// "param", 4 tells the extensions registered for the type "param" that their button was clicked.
#pragma once

#include <map>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Include/IGToolbarActionMgr.h"
#include "kw/com/ComPtr.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_GToolbarActionMgr = "{698289EA-B0B0-4B12-AA17-6797BEF25AA8}"_guid;

class CGToolbarActionMgr : public CModuleObject<IGToolbarActionMgr, IPlatformComponent, IProvideClassInfo> {
 public:
  CGToolbarActionMgr();

  // IGToolbarActionMgr
  HRESULT DoAction(DWORD dwGroupUin, IKwData* pButton) override;
  HRESULT GetExtData(GUID extId, IUnknown** ppData) override;

  // IPlatformComponent
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override;

  // Tab handlers.
  HRESULT OnGroupSidebarGetProperties(REFGUID extId, BSTR, IKwData* pInfo, IKwData** ppProps);
  HRESULT OnGroupSidebarGetControl(REFGUID extId, DWORD, IKwData* pInfo, IUnknown* pParent, IVuElement** ppCtrl);
  HRESULT OnGroupSidebarTabEvent(REFGUID extId, DWORD dwEventId, IKwData*, IKwData* pInfo);

 private:
  CSinkHolder<CVuElementExt<CGToolbarActionMgr>> m_tabSink{this};
  std::map<GUID, kw::ComPtr<IUnknown>> m_tabs;
};
