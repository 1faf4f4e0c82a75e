// The attend-content windows' service: one window per group, in which the user edits the members
// and texts he follows in that group. A platform service (GetPlatformService with its IID).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IGroupAttendContentFrameMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{121FF250-574E-49DB-8034-5E7F237224C1}");
  // Opens the group's window, or brings the open one to the front. S_OK.
  virtual HRESULT Show(DWORD groupUin) = 0;         // slot 3
  // The window of the group is gone. S_OK.
  virtual HRESULT OnWndClosed(DWORD groupUin) = 0;  // slot 4
};

// The window object the service keeps per group.
struct IGroupAttendContentFrame : IUnknown {
  KW_INTERFACE(IUnknown, "{13C9403E-688D-4311-A9D9-13364D85D8AF}");
  virtual HRESULT Create(DWORD groupUin, IGroupAttendContentFrameMgr* manager) = 0;  // slot 3
  virtual HRESULT Show() = 0;                                                        // slot 4
  virtual HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin) = 0;                   // slot 5
};
