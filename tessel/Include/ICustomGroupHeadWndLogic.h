// The custom group head chooser window as its parts see it; its head grids report clicks here.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct ICustomGroupHeadWndMgr;
struct IVuFrame;

struct ICustomGroupHeadWndLogic : IUnknown {
  KW_INTERFACE(IUnknown, "{940CBC69-C443-4CEB-8EC3-37056D5266E5}");
  virtual HRESULT Show(DWORD dwGroupUin, ICustomGroupHeadWndMgr* owner) = 0;  // slot 3
  virtual HRESULT GetWindow(IVuFrame** out) = 0;
  virtual HRESULT Activate(IVuFrame* parent) = 0;
  virtual HRESULT Close(DWORD* arg) = 0;
  virtual HRESULT SetWaiting(BOOL bWaiting) = 0;
  virtual HRESULT OnGroupEvent(DWORD code, DWORD dwGroupUin) = 0;
  // A head button of one of the window's grids was clicked; head is the button's record.
  virtual HRESULT OnHeadClicked(IKwData* head) = 0;
};
