// The element-extension host kind (kw/vu/VuExtensionHost.h): an element of its own that keeps what
// its owner told it, so the tree shows it and its event source takes the owner's listeners. Once
// attached to a panel it builds the point's extensions into it, and it asks its owner about the
// updates the extensions fire.
#include <string>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/vu/VuElementExt.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuDesiredSize.h"
#include "kw/vu/VuExtensionHost.h"
#include "kw/vu/VuHost.h"

namespace kw::vu {
namespace {

std::vector<ComPtr<IVuElement>>& Made() {
  static std::vector<ComPtr<IVuElement>> made;
  return made;
}

// The message a panel sends its owner when its content's height changes; the height is the
// record's eighth word.
constexpr DWORD kPanelContentHeightMsg = 0x44D;

class CVuExtensionHost : public CVuElementImpl<IVuElement, IVuElementExtHost> {
 public:
  CVuExtensionHost() : CVuElementImpl("ExtensionHost") {}
  HRESULT SetExtensionId(REFGUID point) override {
    point_ = point;
    core_.SetProp("extensionId", GuidToString(point));
    return S_OK;
  }
  HRESULT SetContext(IKwData* context) override {
    context_ = context;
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
    panel_ = panel;
    Build();
    return S_OK;
  }
  HRESULT Reset(DWORD) override {
    core_.RemoveProp("attached");
    const auto resets = core_.Prop("resets");
    core_.SetNumber("resets", resets ? std::stoll(*resets) + 1 : 1);
    // What the extensions built goes with the host's content.
    for (const auto& control : controls_) control->Close();
    controls_.clear();
    panel_.reset();
    core_.RemoveProp("items");
    return S_OK;
  }

  // An extension of the point fired an update: the owner says whether it concerns it ("bRespond");
  // when it does, the items are asked again.
  void OnUpdate(IKwData* info) {
    if (!panel_ || core_.IsClosed()) return;
    ComPtr<IKwData> query;
    if (!Util::Data::CreateKwData(query.put()) || !query) return;
    if (info) query->SetData(u"pUpdateInfo", info);
    ComPtr<IVuElement> hold(core_.Public());
    core_.RaiseEvent(kExtHostUpdateQuery, query.get());
    BOOL respond = FALSE;
    if (FAILED(query->GetBool(u"bRespond", &respond))) respond = FALSE;
    JournalAppend("vu.exthost", "update " + (info ? DumpKwData(info) : std::string("none")) + " bRespond " +
                                    std::to_string(respond));
    if (!respond) return;
    for (const auto& control : controls_) control->Close();
    controls_.clear();
    Build();
  }

 private:
  // Each extension of the point gives its control for each item the client's contact tip shows,
  // made in the panel; the panel then tells its owner how high its content is.
  void Build() {
    if (!panel_ || point_ == GUID_NULL) return;
    LONG height = 0;
    for (const auto& sink : kw::GetComponentSinks(point_)) {
      ComPtr<IVuElementExt> ext;
      if (!sink || FAILED(sink->QueryInterface(IVuElementExt::iid, ext.put_void())) || !ext) continue;
      for (const GUID& key : ContactTipItemKeys) {
        ComPtr<IVuElement> control;
        if (FAILED(ext->GetControl(key, 0, context_.get(), panel_.get(), control.put())) || !control) continue;
        ComPtr<IVuDesiredSize> desired;
        SIZE size{};
        if (SUCCEEDED(control->QueryInterface(IVuDesiredSize::iid, desired.put_void())) && desired &&
            SUCCEEDED(desired->GetDesiredSize(0, 0, &size)))
          height += size.cy;
        controls_.push_back(control);
      }
    }
    core_.SetNumber("items", static_cast<long long>(controls_.size()));
    JournalAppend("vu.exthost", "build " + GuidToString(point_) + " items " + std::to_string(controls_.size()) +
                                    " height " + std::to_string(height));
    VUMSG msg;
    msg.message = kPanelContentHeightMsg;
    msg.time = static_cast<DWORD>(height);
    RaiseMessage(panel_.get(), msg);
  }

  GUID point_ = GUID_NULL;
  ComPtr<IKwData> context_;
  ComPtr<IVuElement> panel_;
  std::vector<ComPtr<IVuElement>> controls_;
};

// Updates fired on a point reach every attached host of that point.
void ListenToUpdates(REFGUID point) {
  static std::vector<GUID> listened;
  static const bool hooked = [] {
    RegisterResetHook([] { listened.clear(); });
    return true;
  }();
  (void)hooked;
  for (const GUID& p : listened)
    if (p == point) return;
  listened.push_back(point);
  kw::SetEventDispatcher(point, [](const kw::FiredEvent& event) -> HRESULT {
    ComPtr<IKwData> info;
    if (event.data) event.data->QueryInterface(IKwData::iid, info.put_void());
    for (const auto& made : std::vector<ComPtr<IVuElement>>(Made()))
      if (auto* host = dynamic_cast<CVuExtensionHost*>(made.get())) host->OnUpdate(info.get());
    return S_OK;
  });
}

const bool registered = [] {
  RegisterElementKind(IVuElementExtHost::iid, "ExtensionHost", [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = MakeObject<CVuExtensionHost>();
    if (!obj) return E_OUTOFMEMORY;
    Made().push_back(ComPtr<IVuElement>(static_cast<IVuElement*>(obj.get())));
    ListenToUpdates(ContactTipExtPoint);
    return static_cast<IVuElement*>(obj.get())->QueryInterface(riid, out);
  });
  RegisterResetHook([] { Made().clear(); });
  return true;
}();

}  // namespace

std::vector<ComPtr<IVuElement>> ExtensionHosts() { return Made(); }

}  // namespace kw::vu
