// CAddGroupMgr: the add-group component. It keeps one panel per group for as long as it lives, so
// a second AddGroup for a group reaches the panel (and the window) the first one made.
#pragma once

#include <map>
#include <memory>

#include "AddGroup/AddGroupPanel.h"
#include "Frame/PlatformComponentStub.h"
#include "Include/IAddGroupMgr.h"

inline constexpr CLSID CLSID_AddGroupMgr = "{A461BDAF-9A5E-4354-985D-AD597D2F120C}"_guid;

class CAddGroupMgr : public CPlatformComponentStub<IAddGroupMgr, IPlatformComponent, IProvideClassInfo> {
 public:
  ~CAddGroupMgr() override;

  // IAddGroupMgr
  HRESULT AddGroup(IKwData* finger) override;

 private:
  std::map<DWORD, std::unique_ptr<CAddGroupPanel>> m_mapPanels;
};
