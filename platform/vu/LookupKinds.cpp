// The kinds of kw/vu/VuLookupKinds.h but the edit and the list (those are in FormKinds.cpp): plain
// elements of their own ids, registered when the library loads (kinds are code, not state: they
// stay across resets).
#include "kw/vu/VuLookupKinds.h"

#include <string>

#include "kw/com/ComObject.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"

namespace kw::vu {
namespace {

template <class Kind>
class CLookupKind : public CVuElementImpl<Kind> {
 public:
  explicit CLookupKind(std::string name) : CVuElementImpl<Kind>(std::move(name)) {}
};

class CVasFlagBar : public CVuElementImpl<IVuVasFlagBar> {
 public:
  explicit CVasFlagBar(std::string name) : CVuElementImpl<IVuVasFlagBar>(std::move(name)) {}
  HRESULT SetUin(DWORD uin, BOOL refresh) override {
    core_.SetNumber("uin", uin);
    core_.SetBool("refresh", refresh);
    return S_OK;
  }
};

class CVuDockPanel : public CVuElementImpl<IVuDockPanel> {
 public:
  explicit CVuDockPanel(std::string name) : CVuElementImpl(std::move(name)) {}
  HRESULT AddDockChild(IVuElement* child, IKwData* layout) override {
    if (!child) return E_INVALIDARG;
    const HRESULT hr = core_.AddChild(child, 0);
    if (FAILED(hr)) return hr;
    int dock = 0;
    if (layout && SUCCEEDED(layout->GetInt(u"dock", &dock)))
      if (ElementCore* c = CoreOf(child)) c->SetNumber("dock", dock);
    return hr;
  }
};

template <class Kind, class Impl = CLookupKind<Kind>>
void Register(const char* name) {
  RegisterElementKind(Kind::iid, name, [name](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = kw::MakeObject<Impl>(name);
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<Kind*>(obj.get())->QueryInterface(riid, out);
  });
}

const bool registered = [] {
  Register<IVuDockPanel, CVuDockPanel>("DockPanel");
  Register<IVuVasFlagBar, CVasFlagBar>("KindD17D13BB");
  return true;
}();

}  // namespace
}  // namespace kw::vu
