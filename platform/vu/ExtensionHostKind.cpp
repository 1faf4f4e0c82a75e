// The element-extension host kind (kw/vu/VuExtensionHost.h): an element of its own that keeps what
// its owner told it, so the tree shows it and its event source takes the owner's listeners.
#include <string>

#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuExtensionHost.h"
#include "kw/vu/VuHost.h"

namespace kw::vu {
namespace {

std::vector<ComPtr<IVuElement>>& Made() {
  static std::vector<ComPtr<IVuElement>> made;
  return made;
}

class CVuExtensionHost : public CVuElementImpl<IVuElement, IVuElementExtHost> {
 public:
  CVuExtensionHost() : CVuElementImpl("ExtensionHost") {}
  HRESULT SetExtensionId(REFGUID point) override {
    core_.SetProp("extensionId", GuidToString(point));
    return S_OK;
  }
  HRESULT SetContext(IKwData* context) override {
    core_.SetProp("context", context ? MaskSecrets(DumpKwData(context)) : "null");
    return S_OK;
  }
  HRESULT SetOwnerUin(DWORD uin, BOOL refresh) override {
    core_.SetProp("ownerUin", std::to_string(uin) + "," + std::to_string(refresh));
    return S_OK;
  }
  HRESULT Attach(IVuElement* panel, DWORD) override {
    if (!panel) return E_INVALIDARG;
    BSTR name = nullptr;
    panel->GetName(&name);
    core_.SetProp("attached", QuoteText(BstrView(name)));
    SysFreeString(name);
    return S_OK;
  }
  HRESULT Reset(DWORD) override {
    core_.RemoveProp("attached");
    const auto resets = core_.Prop("resets");
    core_.SetNumber("resets", resets ? std::stoll(*resets) + 1 : 1);
    return S_OK;
  }
};

const bool registered = [] {
  RegisterElementKind(IVuElementExtHost::iid, "ExtensionHost", [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = MakeObject<CVuExtensionHost>();
    if (!obj) return E_OUTOFMEMORY;
    Made().push_back(ComPtr<IVuElement>(static_cast<IVuElement*>(obj.get())));
    return static_cast<IVuElement*>(obj.get())->QueryInterface(riid, out);
  });
  RegisterResetHook([] { Made().clear(); });
  return true;
}();

}  // namespace

std::vector<ComPtr<IVuElement>> ExtensionHosts() { return Made(); }

}  // namespace kw::vu
