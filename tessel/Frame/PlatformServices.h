// Shortcuts to the services that components of several areas ask for: each is GetPlatformService
// with the service's fixed id, and answers as it does.
#pragma once

#include "Frame/PlatformCore.h"
#include "kw/com/ComPtr.h"
#include "kw/com/Guid.h"
#include "kw/com/Types.h"

struct IKwGroupListService;
struct IGroupDyncInfoMgr;
struct IGroupToolbarReport;
struct IGToolbarActionMgr;
struct ICampusGroupUserTipMgr;
struct IGroupMemTipMgr;
struct IGroupFileCenter;

inline constexpr GUID SID_KwGroupListService = "{76063A86-D553-44A6-AF7A-12AE87211AA7}"_guid;
inline constexpr GUID SID_GroupDyncInfoMgr = "{60D7AD18-9968-45E1-AB60-8860C9B30762}"_guid;
inline constexpr GUID SID_GroupToolbarReport = "{137A40E8-4485-4E32-B473-6711BC521C33}"_guid;
inline constexpr GUID SID_GToolbarActionMgr = "{0BBEC0BB-4B20-410E-A1E3-122F4CC19F5E}"_guid;
inline constexpr GUID SID_CampusGroupUserTipMgr = "{0CBB2F9E-1A7B-49AD-BF9D-3BB2EBD79000}"_guid;
inline constexpr GUID SID_GroupMemTipMgr = "{9FB4531C-8BE3-4A2C-B860-733914B84AF7}"_guid;
inline constexpr GUID SID_GroupFileCenter = "{74BE9028-1691-4010-AE9A-AA1DBB9EDFB9}"_guid;

BOOL GetGroupListService(IKwGroupListService** out);
BOOL GetGroupDyncInfoMgr(IGroupDyncInfoMgr** out);
BOOL GetGroupToolbarReport(IGroupToolbarReport** out);
BOOL GetGToolbarActionMgr(IGToolbarActionMgr** out);
BOOL GetCampusGroupUserTipMgr(ICampusGroupUserTipMgr** out);
BOOL GetGroupMemTipMgr(IGroupMemTipMgr** out);
BOOL GetGroupFileCenter(IGroupFileCenter** out);

// The platform's service I (the one whose id is I::iid), held; null when there is no core or it
// answers no such service.
template <class I>
kw::ComPtr<I> GetService() {
  kw::ComPtr<I> service;
  if (!GetPlatformService(I::iid, service.put())) return {};
  return service;
}
