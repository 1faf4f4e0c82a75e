// The group settings window of one group, as its manager (IGroupConfigFrameMgr) drives it.
#pragma once

#include "Include/IGroupConfigFrameMgr.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IGroupConfigFrame : IUnknown {
  KW_INTERFACE(IUnknown, "{79119B27-3C83-4F40-9924-284AAD326035}");
  // Builds the window for the request (GroupConfigFrameRequest); E_FAIL when it was built already
  // or its frame could not be made.
  virtual HRESULT Create(IKwData* request, IGroupConfigFrameMgr* manager) = 0;  // slot 3
  // Applies a request (mode, page, member) and brings the window to the front. S_OK always.
  virtual HRESULT ShowPage(IKwData* request) = 0;  // slot 4
  // A group event of the window's group; E_FAIL for another group.
  virtual HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data) = 0;  // slot 5
};
