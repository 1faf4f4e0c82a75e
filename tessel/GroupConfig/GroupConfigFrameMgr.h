// CGroupConfigFrameMgr: the group settings windows, one per group. Other components reach it as
// the platform service IGroupConfigFrameMgr; it is also the group-event sink that hands each
// event to the group's window.
#pragma once

#include "Frame/GroupWndMgr.h"
#include "Include/IGroupConfigFrame.h"
#include "Include/IGroupConfigFrameMgr.h"

inline constexpr CLSID CLSID_GroupConfigFrameMgr = "{77D3171F-A689-461A-A647-FA179E5B75B3}"_guid;

class CGroupConfigFrameMgr
    : public CGroupWndMgrBase<CGroupConfigFrameMgr, IGroupConfigFrameMgr, IGroupConfigFrame> {
 public:
  // IGroupConfigFrameMgr
  HRESULT ShowGroupConfigFrame(IKwData* request) override;

  HRESULT ForwardGroupEvent(IGroupConfigFrame* wnd, DWORD eventId, DWORD groupUin, IKwData* data);
  static HRESULT MakeDefaultWindow(IGroupConfigFrame** out);
};
