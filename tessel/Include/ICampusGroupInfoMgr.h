// The campus group info service: each campus group's campus record (campus, college, entry time,
// degrees) and its dynamic-information page. Service GUID = IID.
//
// Record (store "CampusInfo" of module "CampusGroup", keyed by group uin): "cstCampusName",
// "cstCollegeName", "dwJoinTime", "cstrDegrees", "dwDynInfoIELastUpdateTime", and the session-only
// "@bHaveFetchedCampusInfo" and "@bHaveFetchedDynInfoIE".
#pragma once

#include "Include/ICampusGroupInfoEvt.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct ICampusGroupInfoMgr : IDispatch {
  KW_INTERFACE(IDispatch, "{47BD8507-B6DF-431B-A6C2-36EB06CAB18D}");
  // The record as it is now (null when there is none yet), and a server request when the campus
  // fields were not received in this session or when forced; the answer only updates the record.
  virtual HRESULT GetCampusInfo(DWORD dwGroupUin, IKwData** ppInfo, BOOL bForceRefresh) = 0;  // slot 7
  // The cached page path when the file exists (else null), and a page download when it was not
  // downloaded in this session or when forced; a new page is announced on ICampusGroupInfoEvt.
  virtual HRESULT GetDynInfoIE(DWORD dwGroupUin, BSTR* pbstrPath, BOOL bForceRefresh) = 0;  // slot 8
};
