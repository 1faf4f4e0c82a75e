/*
 * Each getter pairs one fixed service id with the untyped GetPlatformService. The cast to void**
 * needs no interface definition, so forward declarations are enough, but it also keeps the
 * compiler from checking that id and interface belong together: keep each pair matched when adding
 * or changing one.
 */
#include "Frame/PlatformServices.h"

#include "Frame/PlatformCore.h"

BOOL GetGroupListService(IKwGroupListService** out) {
  return GetPlatformService(SID_KwGroupListService, reinterpret_cast<void**>(out));
}
BOOL GetGroupDyncInfoMgr(IGroupDyncInfoMgr** out) {
  return GetPlatformService(SID_GroupDyncInfoMgr, reinterpret_cast<void**>(out));
}
BOOL GetGroupToolbarReport(IGroupToolbarReport** out) {
  return GetPlatformService(SID_GroupToolbarReport, reinterpret_cast<void**>(out));
}
BOOL GetGToolbarActionMgr(IGToolbarActionMgr** out) {
  return GetPlatformService(SID_GToolbarActionMgr, reinterpret_cast<void**>(out));
}
BOOL GetCampusGroupUserTipMgr(ICampusGroupUserTipMgr** out) {
  return GetPlatformService(SID_CampusGroupUserTipMgr, reinterpret_cast<void**>(out));
}
BOOL GetGroupMemTipMgr(IGroupMemTipMgr** out) {
  return GetPlatformService(SID_GroupMemTipMgr, reinterpret_cast<void**>(out));
}
BOOL GetGroupFileCenter(IGroupFileCenter** out) {
  return GetPlatformService(SID_GroupFileCenter, reinterpret_cast<void**>(out));
}
