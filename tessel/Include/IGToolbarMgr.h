// The group tool bar builder: fills a group chat window's top tool bar with the group's configured
// buttons and gives a button its current icon. Service GUID = IID.
#pragma once

#include "kw/com/Unknown.h"

struct IGToolbarMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{AC43664C-7831-4D6E-87CD-211111F75DC2}");
  virtual HRESULT CreateGroupToolbar(DWORD dwGroupUin, IUnknown* pToolbar) = 0;  // slot 3
  virtual HRESULT UpdateButtonIcon(IUnknown* pToolbar, WORD wBtnId) = 0;         // slot 4
};
