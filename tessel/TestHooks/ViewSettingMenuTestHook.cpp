// The view-setting menu test class of the test module, served from the moment the module loads.
#include "Include/IViewSettingMenuTestHook.h"

#include "ChatFrame/Group/Advisor/GroupViewSettingMenuAdvisor.h"
#include "Frame/Module.h"
#include "Frame/ObjectMap.h"

namespace {

class CViewSettingMenuTestHook : public CModuleObject<IViewSettingMenuTestHook> {
 public:
  HRESULT ShowViewSettingMenu(DWORD groupUin, LONG x, LONG y) override {
    m_advisor.SetGroupUin(groupUin);
    return ShowAdvisorMenu(m_advisor, nullptr, x, y);
  }

 private:
  CGroupViewSettingMenuAdvisor m_advisor;
};

[[maybe_unused]] const bool g_hookServed = [] {
  CObjectMap::AddTestClass(CLSID_ViewSettingMenuTestHook, u"CViewSettingMenuTestHook",
                           &kw::CreateInstance<CViewSettingMenuTestHook>);
  return true;
}();

}  // namespace
