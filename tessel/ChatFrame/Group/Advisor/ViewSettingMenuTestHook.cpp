/*
 * Lets a caller show the menu of a group's view-setting advisor at a chosen point, through a class
 * put in the object map during static initialisation when TESSEL_TEST_HOOKS is set.
 */
#include "ChatFrame/Group/Advisor/ViewSettingMenuTestHook.h"

#include <cstdlib>
#include <cstring>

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

bool HooksWanted() {
  // Unset, empty and exactly "0" mean off; other values turn the hooks on, even "00" or "false".
  const char* value = std::getenv("TESSEL_TEST_HOOKS");
  return value && *value && std::strcmp(value, "0") != 0;
}

[[maybe_unused]] const bool g_hookServed = [] {
  if (HooksWanted()) RegisterViewSettingMenuTestHook();
  return true;
}();

}  // namespace

void RegisterViewSettingMenuTestHook() {
  CObjectMap::AddTestClass(CLSID_ViewSettingMenuTestHook, u"CViewSettingMenuTestHook",
                           &kw::CreateInstance<CViewSettingMenuTestHook>);
}
