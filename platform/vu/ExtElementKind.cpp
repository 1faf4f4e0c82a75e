// The element-extension element kind: it keeps what its owner gave it (shown in the tree) and the
// properties record; the supplier's item is raised on it as event 0 (kw::vu::RaiseEvent).
#include "Kinds.h"
#include "kw/com/Guid.h"
#include "kw/plinth/KwDataText.h"
#include "kw/core/HostCore.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuExtElement.h"
#include "kw/vu/VuHost.h"

namespace kw::vu {
namespace {

class CVuExtElement : public CVuElementImpl<IVuExtElement> {
 public:
  CVuExtElement() : CVuElementImpl("ExtElement") {}
  HRESULT SetExtId(REFGUID extId) override {
    extId_ = extId;
    core_.SetProp("extId", kw::GuidToString(extId));
    return S_OK;
  }
  // Once created, the element asks the components that hand out a sink for its extension id for
  // its control, in manifest order; the first control given is its content.
  HRESULT Create(IVuElement* parent, DWORD flags) override {
    const HRESULT hr = core_.Create(parent, flags);
    if (FAILED(hr) || extId_ == GUID_NULL) return hr;
    for (const auto& sink : kw::GetComponentSinks(extId_)) {
      ComPtr<IVuElementExt> ext;
      if (!sink || FAILED(sink->QueryInterface(IVuElementExt::iid, ext.put_void())) || !ext) continue;
      ComPtr<IVuElement> control;
      if (SUCCEEDED(ext->GetControl(extId_, 0, properties_.get(), core_.Public(), control.put())) && control) break;
    }
    return hr;
  }
  HRESULT SetProperties(IKwData* properties) override {
    properties_ = properties;
    core_.SetProp("properties", properties ? kw::DumpKwData(properties) : "null");
    return S_OK;
  }
  HRESULT SetFlags(DWORD first, DWORD second) override {
    core_.SetProp("flags", std::to_string(first) + "," + std::to_string(second));
    return S_OK;
  }

 private:
  GUID extId_ = GUID_NULL;
  ComPtr<IKwData> properties_;
};

}  // namespace

void RegisterExtElementKind() {
  RegisterElementKind(IVuExtElement::iid, "ExtElement", [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = kw::MakeObject<CVuExtElement>();
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<IVuExtElement*>(obj.get())->QueryInterface(riid, out);
  });
}

}  // namespace kw::vu
