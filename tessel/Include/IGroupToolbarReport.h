// Tool-bar and setting-menu click counters and group status values, kept per group code and sent
// in batches as report type 13. Reached as a platform service by its IID (GetGroupToolbarReport).
#pragma once

#include "kw/com/Unknown.h"

struct IGroupToolbarReport : IDispatch {
  KW_INTERFACE(IDispatch, "{137A40E8-4485-4E32-B473-6711BC521C33}");
  // Collects the status values of every group of the account, one report per group. E_FAIL when
  // the group list service is missing.
  virtual HRESULT UpdateGroupsStatusData() = 0;  // slot 7
  // Counts one click of type cType in the group; S_OK. Nothing is sent here.
  virtual HRESULT AddGroupButtonCount(DWORD dwGroupCode, BYTE cType) = 0;  // slot 8
  // Sets the value of type cType in the group to dwStatus; S_OK.
  virtual HRESULT SetGroupButtonStatus(DWORD dwGroupCode, BYTE cType, DWORD dwStatus) = 0;  // slot 9
};
