// The tab control, its tab buttons and the control element (kw/vu/VuTabKinds.h).
#include "Kinds.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuTabKinds.h"

namespace kw::vu {
namespace {

class CVuTabCtrl : public CVuElementImpl<IVuTabCtrl> {
 public:
  CVuTabCtrl() : CVuElementImpl("TabCtrl") {}
  HRESULT SetPageContainer(IVuElement* container) override {
    ElementCore* core = container ? CoreOf(container) : nullptr;
    if (core) core_.SetProp("pageContainer", QuoteText(core->Name()));
    else core_.RemoveProp("pageContainer");
    return S_OK;
  }
};

class CVuTabButton : public CVuElementImpl<IVuTabButton> {
 public:
  CVuTabButton() : CVuElementImpl("TabButton") {}
  HRESULT SetState(DWORD state) override {
    core_.SetNumber("state", state);
    return S_OK;
  }
  HRESULT SetPage(BSTR pageName) override {
    page_ = kw::BstrView(pageName);
    core_.SetText("page", pageName);
    return S_OK;
  }
  const std::u16string& Page() const { return page_; }

 private:
  std::u16string page_;
};

class CVuControl : public CVuElementImpl<IVuControl> {
 public:
  CVuControl() : CVuElementImpl("Control") {}
  HRESULT SetFocus() override {
    core_.SetNumber("focus", ++focus_);
    return S_OK;
  }

 private:
  long long focus_ = 0;
};

}  // namespace

bool PushTabButton(IVuElement* tabCtrl, std::u16string_view buttonName, BOOL pushed) {
  ComPtr<IVuTabCtrl> tabs;
  if (!tabCtrl || FAILED(tabCtrl->QueryInterface(IVuTabCtrl::iid, tabs.put_void())) || !tabs) return false;
  ComPtr<IVuElement> found;
  CKwBSTR name(std::u16string(buttonName).c_str());
  if (tabs->FindChild(name, found.put()) != S_OK || !found) return false;
  ComPtr<IVuTabButton> button;
  if (FAILED(found->QueryInterface(IVuTabButton::iid, button.put_void())) || !button) return false;
  ElementCore* buttonCore = CoreOf(button.get());
  ComPtr<IVuElement> page;
  if (auto* impl = dynamic_cast<CVuTabButton*>(button.get()); impl && !impl->Page().empty())
    tabs->FindChild(CKwBSTR(impl->Page().c_str()), page.put());
  ElementCore* tabsCore = CoreOf(tabs.get());
  ComPtr<IKwData> param;
  if (!tabsCore || !buttonCore || !Util::Data::CreateKwData(param.put())) return false;
  param->SetInterface(u"pTabButton", button.get());
  param->SetBool(u"bPushed", pushed);
  if (page) param->SetInterface(u"pTabPage", page.get());
  ComPtr<IVuElement> hold(tabsCore->Public());
  tabsCore->RaiseEvent(0x361, param.get());
  if (!pushed) return true;
  ComPtr<IKwData> shown;
  if (!Util::Data::CreateKwData(shown.put())) return false;
  if (page) shown->SetInterface(u"pTabPage", page.get());
  tabsCore->RaiseEvent(0x360, shown.get());
  return true;
}

void RegisterTabKinds() {
  RegisterKind<CVuTabCtrl, IVuTabCtrl>(IVuTabCtrl::iid, "TabCtrl");
  RegisterKind<CVuTabButton, IVuTabButton>(IVuTabButton::iid, "TabButton");
  RegisterKind<CVuControl, IVuControl>(IVuControl::iid, "Control");
}

}  // namespace kw::vu
