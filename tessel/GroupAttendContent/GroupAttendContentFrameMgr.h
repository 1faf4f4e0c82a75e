// CGroupAttendContentFrameMgr: keeps the one attend-content window of every group that has one
// open, and passes the group's events to it.
#pragma once

#include "Frame/GroupWndMgr.h"
#include "Include/IGroupAttendContentFrameMgr.h"

inline constexpr CLSID CLSID_GroupAttendContentFrameMgr = "{AEDF8C91-8078-4E69-96B2-A4ACF22D4F21}"_guid;

class CGroupAttendContentFrameMgr
    : public CGroupWndMgrBase<CGroupAttendContentFrameMgr, IGroupAttendContentFrameMgr, IGroupAttendContentFrame> {
 public:
  // IGroupAttendContentFrameMgr
  HRESULT Show(DWORD groupUin) override;

  HRESULT ForwardGroupEvent(IGroupAttendContentFrame* wnd, DWORD eventId, DWORD groupUin, IKwData* data);
  static HRESULT MakeDefaultWindow(IGroupAttendContentFrame** out);
};
