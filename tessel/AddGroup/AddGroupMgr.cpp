#include "AddGroup/AddGroupMgr.h"

#include <new>

#include "Frame/ObjectMap.h"

TESSEL_OBJECT_ENTRY(CLSID_AddGroupMgr, CAddGroupMgr);

CAddGroupMgr::~CAddGroupMgr() { m_mapPanels.clear(); }

HRESULT CAddGroupMgr::AddGroup(IKwData* finger) {
  if (!finger) return S_FALSE;
  DWORD groupUin = 0;
  finger->GetDWord(GroupFingerRecord::dwGroupSvrId, &groupUin);
  auto it = m_mapPanels.find(groupUin);
  if (it == m_mapPanels.end()) {
    // A panel that could not be made is not entered, so the next call for the group tries again.
    std::unique_ptr<CAddGroupPanel> panel(new (std::nothrow) CAddGroupPanel());
    if (!panel) return S_OK;
    it = m_mapPanels.emplace(groupUin, std::move(panel)).first;
  }
  return it->second->Show(finger) < 0 ? E_FAIL : S_OK;
}
