// The view-setting menu test class of the test module, served from the moment the module loads.
#include "Include/IViewSettingMenuTestHook.h"

#include <map>
#include <memory>

#include "ChatFrame/Group/Advisor/GroupSettingMenuAdvisor.h"
#include "ChatFrame/Group/Advisor/GroupViewSettingMenuAdvisor.h"
#include "Frame/Module.h"
#include "Frame/ObjectMap.h"

namespace {

// Shows the two group menus at a given point for tests. A single advisor serves the view-setting
// menu and is given the group anew on each call, while the group-setting menu keeps one advisor
// per group, made on first use and kept as long as the hook lives.
class CViewSettingMenuTestHook : public CModuleObject<IViewSettingMenuTestHook> {
 public:
  HRESULT ShowViewSettingMenu(DWORD groupUin, LONG x, LONG y) override {
    m_advisor.SetGroupUin(groupUin);
    return ShowAdvisorMenu(m_advisor, nullptr, x, y);
  }

  HRESULT ShowGroupSettingMenu(DWORD groupUin, LONG x, LONG y) override {
    // The lookup inserts an empty entry for a new group. If making the advisor fails the entry
    // stays empty, so the next call for that group tries again.
    auto& advisor = m_settingAdvisors[groupUin];
    if (!advisor) advisor = MakeGroupSettingMenuAdvisor(groupUin);
    if (!advisor) return E_FAIL;
    return ShowAdvisorMenu(*advisor, nullptr, x, y);
  }

 private:
  CGroupViewSettingMenuAdvisor m_advisor;
  std::map<DWORD, std::unique_ptr<CGroupSettingMenuAdvisor>> m_settingAdvisors;
};

[[maybe_unused]] const bool g_hookServed = [] {
  CObjectMap::AddTestClass(CLSID_ViewSettingMenuTestHook, u"CViewSettingMenuTestHook",
                           &kw::CreateInstance<CViewSettingMenuTestHook>);
  return true;
}();

}  // namespace
