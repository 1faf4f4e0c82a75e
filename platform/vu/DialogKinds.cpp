// The kinds dialog windows are made of (rich text line, link item, head picture button, cell
// image), and the host's side of the windows a module made.
#include <map>
#include <vector>

#include "Kinds.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuFrameHost.h"
#include "kw/vu/VuWindows.h"
#include "kw/vu/VuLookupKinds.h"

namespace kw::vu {
namespace {

class CVuLinkItem : public CVuElementImpl<IVuLinkItem> {
 public:
  CVuLinkItem() : CVuElementImpl("LinkItem") {}
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
};

class CVuRichText : public CVuElementImpl<IVuRichText> {
 public:
  CVuRichText() : CVuElementImpl("RichText") {}
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
  // Copies the item's text as it is now; a later SetText on the item does not reach this line. A
  // null item, or one without text, removes the link.
  HRESULT SetLinkItem(IVuLinkItem* item) override {
    ElementCore* link = item ? CoreOf(item) : nullptr;
    const auto text = link ? link->Prop("text") : std::nullopt;
    // The property was quoted when the item stored it, so it goes in through SetProp; SetText
    // would quote it twice.
    if (text) core_.SetProp("link", *text);
    else core_.RemoveProp("link");
    return S_OK;
  }
};

}  // namespace

void RegisterDialogKinds() {
  RegisterKind<CVuLinkItem, IVuLinkItem>(IVuLinkItem::iid, "LinkItem");
  RegisterKind<CVuRichText, IVuRichText>(IVuRichText::iid, "RichText");
}

// Asks the window's listeners before closing it. Gives -1 when there is no open window to ask, 0
// when a listener set bCancelClose, and 1 otherwise.
int RequestClose(IUnknown* window) {
  ElementCore* core = window ? CoreOf(window) : nullptr;
  if (!core || core->IsClosed()) return -1;
  // A listener may drop the last outside reference during the event, and the window is still
  // needed after it.
  ComPtr<IVuElement> hold(core->Public());
  ComPtr<IKwData> param;
  if (!Util::Data::CreateKwData(param.put())) return -1;
  param->SetBool(u"bExitProgram", FALSE);
  core->RaiseEvent(0x100, param.get());
  // Stays FALSE when no listener writes the field, so silence means consent.
  BOOL cancel = FALSE;
  param->GetBool(u"bCancelClose", &cancel);
  if (cancel) return 0;
  ComPtr<IVuFrame> frame;
  if (SUCCEEDED(hold->QueryInterface(IVuFrame::iid, frame.put_void())) && frame) frame->Destroy();
  return 1;
}

ElementCore* CoreOfHwnd(HWND hwnd) {
  for (const auto& frame : OpenFrames()) {
    HWND own = nullptr;
    if (SUCCEEDED(frame->GetHwnd(&own)) && own == hwnd) return CoreOf(frame.get());
  }
  return nullptr;
}

ComPtr<IVuElement> FindOpenFrame(std::u16string_view name) {
  // Kept in a local, because rbegin and rend must come from the same list.
  const auto frames = OpenFrames();
  // Walked from the back, so of several frames with one name the last in the list wins.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    ElementCore* core = CoreOf(it->get());
    if (core && !core->IsClosed() && core->Name() == name) return ComPtr<IVuElement>(core->Public());
  }
  return nullptr;
}

HRESULT ElementCore::IsHidden(BOOL* hidden) {
  if (!hidden) return E_POINTER;
  *hidden = Prop("hidden") == "1";
  return S_OK;
}

HRESULT ElementCore::IsEnabled(BOOL* enabled) {
  if (!enabled) return E_POINTER;
  *enabled = Prop("enabled") != "0";
  return S_OK;
}

}  // namespace kw::vu
