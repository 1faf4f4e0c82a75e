// CGroupViewSettingMenuAdvisor: the view-setting submenu of the group setting menu: whether the chat
// window shows its side bar (asked of the window each time) and whether it stays on top.
#pragma once

#include "ChatFrame/Group/Advisor/MenuAdvisor.h"
#include "Frame/VuEventListenerHelper.h"

class CGroupViewSettingMenuAdvisor : public CMenuAdvisor {
 public:
  CGroupViewSettingMenuAdvisor() = default;
  ~CGroupViewSettingMenuAdvisor() override = default;

  HRESULT BuildMenu(IVuMenu* menu) override;

  HRESULT OnShowSidebar(IKwData* param);
  HRESULT OnTopMost(IKwData* param);

 private:
  CVuEventListenerHelper<CGroupViewSettingMenuAdvisor> m_vuEvents{this};
};
