// The tool bar's extension element (kw/vu/VuToolbarExtLogic.h) and the object that is told about it.
#include <set>
#include <string>

#include "Kinds.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuToolbarExtLogic.h"

namespace kw::vu {
namespace {

class CVuToolbarExtLogic : public CVuElementImpl<IVuToolbarExtLogic> {
 public:
  // The style table is made here because RegisterItemStyle writes to it and Create hands it on.
  CVuToolbarExtLogic() : CVuElementImpl("ToolbarExtLogic") { Util::Data::CreateKwData(styles_.put()); }

  // Asks each extension listed at the extension point for an item. SetExtPointId, EnableExtItem
  // and RegisterItemStyle take effect here only if they were called earlier, as the list is walked
  // just once, during this call.
  HRESULT Create(IVuElement* parent, DWORD flags) override {
    const HRESULT hr = core_.Create(parent, flags);
    if (FAILED(hr)) return hr;
    ComPtr<IKwCore> core;
    ComPtr<IKwExtPoint> point;
    ComPtr<IKwExtensionList> list;
    // Stays 0 if the platform core, the point or its list cannot be had. The loop is then skipped,
    // and Create still succeeds with "items 0" in the journal.
    long count = 0;
    if (Util::Core::GetPlatformCore(core.put()) && SUCCEEDED(core->GetExtPoint(point_, point.put_void())) && point &&
        SUCCEEDED(point->GetExtensionList(nullptr, list.put())) && list)
      list->GetCount(&count);
    // Items are requested through the interface that the core's public object answers with, so an
    // object standing in front of this one can supply its own InternalCreateItem. This object's
    // method is the fallback.
    ComPtr<IVuToolbarExtLogic> outer;
    core_.Public()->QueryInterface(IVuToolbarExtLogic::iid, outer.put_void());
    int made = 0, off = 0;
    for (long i = 0; i < count; ++i) {
      ComPtr<IKwExtension> ext;
      if (FAILED(list->GetItem(i, IKwExtension::iid, ext.put_void())) || !ext) continue;
      GUID id = GUID_NULL;
      ext->GetExtensionId(&id);
      if (disabled_.count(id)) {
        ++off;
        continue;
      }
      ComPtr<IUnknown> item;
      IVuToolbarExtLogic* target = outer ? outer.get() : this;
      // An extension that yields no item is left out of the count and does not stop the others.
      // With five extensions, one switched off and one failing, the journal says "items 3, 1
      // switched off".
      if (SUCCEEDED(target->InternalCreateItem(ext.get(), parent, styles_.get(), item.put())) && item) ++made;
    }
    // Extensions switched off before this point are never asked for an item.
    JournalAppend("vu.toolbarext", "create " + kw::GuidToString(point_) + " items " + std::to_string(made) +
                                       (off ? ", " + std::to_string(off) + " switched off" : std::string()));
    return S_OK;
  }

  HRESULT SetExtId(REFGUID extId) override {
    core_.SetProp("extId", kw::GuidToString(extId));
    return S_OK;
  }
  // Accepted and ignored, like SetFlags below, so that callers can go on with their set-up.
  HRESULT SetProperties(IKwData*) override { return S_OK; }
  HRESULT SetFlags(DWORD, DWORD) override { return S_OK; }

  HRESULT GetExtPointId(GUID* out) override {
    if (!out) return E_POINTER;
    *out = point_;
    return S_OK;
  }
  HRESULT SetExtPointId(REFGUID point) override {
    point_ = point;
    core_.SetProp("point", kw::GuidToString(point));
    return S_OK;
  }
  // Switching the same extension off twice, or on when it was never off, changes nothing, as the
  // ids are kept in a set. The "off" property is rebuilt from the whole set each time, separated
  // by commas and in the set's order rather than the order of the calls.
  HRESULT EnableExtItem(REFGUID extId, BOOL enable) override {
    if (enable)
      disabled_.erase(extId);
    else
      disabled_.insert(extId);
    std::string off;
    for (const GUID& g : disabled_) off += (off.empty() ? "" : ",") + kw::GuidToString(g);
    core_.SetProp("off", off);
    return S_OK;
  }
  // Makes a button named after the extension's id, which lets it be found in the tree by that
  // GUID. The caller owns the reference returned in item.
  HRESULT InternalCreateItem(IKwExtension* ext, IUnknown* a2, IKwData* a3, IUnknown** item) override {
    if (!ext || !item) return E_POINTER;
    *item = nullptr;
    GUID id = GUID_NULL;
    ext->GetExtensionId(&id);
    ComPtr<IVuElement> button = CreateElement(IVuButton::iid, kw::GuidToWString(id));
    if (!button) return E_FAIL;
    // The key is the type name given to RegisterItemStyle: after registering style "Flat" for type
    // "Button", buttons made here get the style "Flat". An empty style leaves the button as it was
    // created.
    const std::u16string style = a3 ? Util::Data::GetKwDataStr(a3, u"Button") : std::u16string();
    if (!style.empty()) {
      CKwBSTR name{std::u16string_view(style)};
      button->SetStyleName(name);
    }
    // The button joins the parent only if that is a tool bar. With another parent, or none, it is
    // still returned and placing it is up to the caller.
    ComPtr<IVuToolBar> bar;
    if (a2 && SUCCEEDED(a2->QueryInterface(IVuToolBar::iid, bar.put_void())) && bar)
      bar->AddItem(button.get(), 0);
    *item = button.Detach();
    return S_OK;
  }
  HRESULT RegisterItemStyle(BSTR styleName, BSTR typeName) override {
    if (!typeName) return E_INVALIDARG;
    // A null style name is stored as an empty string, which InternalCreateItem treats as no style.
    styles_->SetStr(std::u16string(kw::BstrView(typeName)).c_str(), styleName ? styleName : u"");
    core_.SetProp("styles", kw::DumpKwData(styles_.get()));
    return S_OK;
  }

 private:
  GUID point_ = GUID_NULL;
  std::set<GUID> disabled_;
  ComPtr<IKwData> styles_;
};

class CVuToolbarExtHost : public HostObject<IVuToolbarExtHost> {
 public:
  HRESULT SetExtLogic(IUnknown* extLogic) override {
    JournalAppend("vu.toolbarext", std::string("host logic") + (extLogic ? "" : " null"));
    return S_OK;
  }
  HRESULT SetGroupUin(DWORD groupUin) override {
    JournalAppend("vu.toolbarext", "host group " + std::to_string(groupUin));
    return S_OK;
  }
};

void MapHost() {
  MapObject(CLSID_VuToolbarExtHost, [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = MakeObject<CVuToolbarExtHost>();
    if (!obj) return E_OUTOFMEMORY;
    return obj->QueryInterface(riid, out);
  });
}

// Only the host object needs a reset hook of its own. The element kind stays in the kind list, and
// the hook in VuHost.cpp maps every listed kind again.
const bool registered = [] {
  RegisterElementKind(IVuToolbarExtLogic::iid, "ToolbarExtLogic", [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = MakeObject<CVuToolbarExtLogic>();
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<IVuToolbarExtLogic*>(obj.get())->QueryInterface(riid, out);
  });
  MapHost();
  RegisterResetHook(MapHost);
  return true;
}();

}  // namespace
}  // namespace kw::vu
