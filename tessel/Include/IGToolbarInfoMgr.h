// The group tool bar's configuration service: the server-configured buttons with their menu items,
// the default button lists, and each group's own list that the server decides. Service GUID = IID.
//
// Button records (GToolbarButtonData) hold texts only: "id", "style", "text", "tip", "icon",
// "iconver", "iconFile", "guid", "cmd", "param", "ei1", "ei2", "reportId" and the list "m" of menu
// item records of the same shape. A group button list is a list of entries (GToolbarGroupButtonEntry)
// {"id", "visible", "privilege"}, in display order.
#pragma once

#include "Include/IGToolbarIconEvt.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IGToolbarInfoMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{EC72DA4A-AADD-4E7E-8DA7-A783106DD541}");
  virtual HRESULT GetGToolbarData(DWORD dwGroupUin, BOOL bDefaultOnly, IKwArray** ppList) = 0;  // slot 3
  virtual HRESULT GetButtonData(WORD wId, IKwData** ppButton, BOOL bCheckIcon) = 0;            // slot 4
  virtual HRESULT GetMenuData(WORD wBtnId, IKwArray** ppItems) = 0;                            // slot 5
  virtual HRESULT UpdateToolbarInfo(DWORD dwGroupUin) = 0;                                     // slot 6
  virtual HRESULT RefreshToolbarInfo(DWORD dwGroupUin) = 0;                                    // slot 7
};
