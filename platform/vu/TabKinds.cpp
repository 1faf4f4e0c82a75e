// The tab control, its tab buttons and the control element (kw/vu/VuTabKinds.h).
#include "Kinds.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuTabKinds.h"

namespace kw::vu {
namespace {

class CVuTabButton;

// Once it has a page container and its first tab button is set up (given a state), the control
// shows that button's page, as a tab control does when its window is built: event 0x360, once.
class CVuTabCtrl : public CVuElementImpl<IVuTabCtrl> {
 public:
  CVuTabCtrl() : CVuElementImpl("TabCtrl") {}
  // An element without a core counts as no container: the property is removed and ShowFirstPage
  // then returns at once. The flag is set before that call because ShowFirstPage tests it.
  HRESULT SetPageContainer(IVuElement* container) override {
    ElementCore* core = container ? CoreOf(container) : nullptr;
    if (core) core_.SetProp("pageContainer", QuoteText(core->Name()));
    else core_.RemoveProp("pageContainer");
    hasContainer_ = core != nullptr;
    ShowFirstPage();
    return S_OK;
  }
  // Defined below CVuTabButton, since its dynamic_cast needs the complete class.
  void ShowFirstPage();
  // Called by PushTabButton, so that a page chosen by a push is not replaced later by the
  // automatic first page.
  void PageShown() { pageShown_ = true; }

 private:
  bool hasContainer_ = false;
  bool pageShown_ = false;
};

class CVuTabButton : public CVuElementImpl<IVuTabButton> {
 public:
  CVuTabButton() : CVuElementImpl("TabButton") {}
  // The flag must be set before the walk, as ShowFirstPage asks the first button for it. The walk
  // stops at the nearest tab control above, so with nested controls the outer one is not told.
  HRESULT SetState(DWORD state) override {
    core_.SetNumber("state", state);
    hasState_ = true;
    for (ElementCore* p = core_.ParentCore(); p; p = p->ParentCore())
      if (auto* tabs = dynamic_cast<CVuTabCtrl*>(p->Own())) {
        tabs->ShowFirstPage();
        break;
      }
    return S_OK;
  }
  HRESULT SetPage(BSTR pageName) override {
    page_ = kw::BstrView(pageName);
    core_.SetText("page", pageName);
    return S_OK;
  }
  const std::u16string& Page() const { return page_; }
  bool HasState() const { return hasState_; }

 private:
  std::u16string page_;
  bool hasState_ = false;
};

// The first tab button among the descendants, depth first.
CVuTabButton* FirstTabButton(ElementCore* core) {
  for (const auto& child : core->Children()) {
    ElementCore* c = CoreOf(child.get());
    if (!c) continue;
    if (auto* button = dynamic_cast<CVuTabButton*>(c->Own())) return button;
    if (auto* button = FirstTabButton(c)) return button;
  }
  return nullptr;
}

// Safe to call at any time is not assumed of the callers: each condition is tested here, and a
// call that comes too early changes nothing, so a later one can still succeed.
void CVuTabCtrl::ShowFirstPage() {
  if (pageShown_ || !hasContainer_ || core_.IsClosed()) return;
  CVuTabButton* first = FirstTabButton(&core_);
  if (!first || !first->HasState() || first->Page().empty()) return;
  ComPtr<IVuElement> page;
  core_.FindChild(CKwBSTR(first->Page().c_str()), page.put());
  ComPtr<IKwData> shown;
  if (!page || !Util::Data::CreateKwData(shown.put())) return;
  // Set before the event goes out, so a listener that calls back into SetState or SetPageContainer
  // does not raise it a second time.
  pageShown_ = true;
  shown->SetInterface(u"pTabPage", page.get());
  // Keeps the control alive should a listener drop the last outside reference during the event.
  ComPtr<IVuElement> hold(core_.Public());
  core_.RaiseEvent(0x360, shown.get());
}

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

// Plays a push or release of a named button: event 0x361 goes out in both cases, with the button,
// the pushed state and the page if one is found. Only a push goes on to raise 0x360 for the page.
// False means that the control, the button or a data object could not be had.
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
  // The page is optional: with no page name, or a name that finds nothing, the events are still
  // raised but carry no pTabPage.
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
  // Marked between the two events, so the automatic first page stays off from here on, even while
  // 0x360 is being handled.
  if (auto* impl = dynamic_cast<CVuTabCtrl*>(tabsCore->Own())) impl->PageShown();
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
