// The group tool bar's action point: side-bar tabs bound to tool bar buttons, and button clicks.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"

struct IGToolbarActionEvt : IUnknown {
  KW_INTERFACE(IUnknown, "{6ECD64B8-B680-4108-9966-919571E35B46}");
  virtual HRESULT OnSetGroupSidebarEnable(DWORD groupUin, GUID extId, BOOL enable) = 0;    // slot 3
  virtual HRESULT OnGetGroupSidebarEnable(DWORD groupUin, GUID extId, BOOL* enable) = 0;   // slot 4
  virtual HRESULT OnGetGroupSidebarCtrl(DWORD groupUin, GUID extId, IUnknown* parent, BSTR url, LONG width,
                                        IUnknown** control) = 0;                          // slot 5
  virtual HRESULT OnGToolbarButtonAction(DWORD groupUin, GUID extId) = 0;                  // slot 6
};
