// The contact item element of search result lists and the menu extension objects.
#include <string>

#include "Kinds.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuContactItem.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMenuExt.h"

namespace kw::vu {
namespace {

class CVuContactItem : public CVuElementImpl<IVuContactItem> {
 public:
  CVuContactItem() : CVuElementImpl("ContactItem") {}
  // Overwrites all three properties on each call, so an item that is reused shows nothing of the
  // contact it held before.
  HRESULT SetContactItem(DWORD uin, BSTR text, BSTR picture) override {
    core_.SetNumber("uin", uin);
    core_.SetText("text", text);
    core_.SetText("picture", picture);
    return S_OK;
  }
};

class CMenuExtSource : public kw::HostObject<IVuMenuExtSource> {
 public:
  HRESULT SetMenuKey(REFGUID key) override {
    key_ = key;
    return S_OK;
  }

 private:
  GUID key_ = GUID_NULL;
};

class CMenuExtBinder : public kw::HostObject<IVuMenuExtBinder> {
 public:
  // Records the binding as one journal line made of the key and the selection, so SetMenuKey and
  // SetSelection have to come first to show up in it. Without them the line holds GUID_NULL and
  // the word null. The menu is only tested for null.
  HRESULT Bind(IUnknown* menu, DWORD) override {
    if (!menu) return E_INVALIDARG;
    kw::JournalAppend("menuext.bind", kw::GuidToString(key_) + " " +
                                          (selection_ ? kw::DumpKwData(selection_.get()) : std::string("null")));
    return S_OK;
  }
  HRESULT SetMenuKey(REFGUID key) override {
    key_ = key;
    return S_OK;
  }
  HRESULT SetSelection(IKwData* selection) override {
    selection_ = selection;
    return S_OK;
  }

 private:
  GUID key_ = GUID_NULL;
  // Holds a reference, so the selection can still be dumped in Bind after the caller has let go of
  // its own.
  ComPtr<IKwData> selection_;
};

// The interface id doubles as the class id here: asking the object map for I::iid creates a T.
template <class T, class I>
void MapPlain() {
  kw::MapObject(I::iid, [](REFIID riid, void** ppv) -> HRESULT {
    auto obj = kw::MakeObject<T>();
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<I*>(obj.get())->QueryInterface(riid, ppv);
  });
}

void MapMenuExt() {
  MapPlain<CMenuExtSource, IVuMenuExtSource>();
  MapPlain<CMenuExtBinder, IVuMenuExtBinder>();
}

// Runs while static objects are built, and MapMenuExt runs again from the hook because a reset
// empties the object map.
const bool registered = [] {
  MapMenuExt();
  kw::RegisterResetHook(MapMenuExt);
  return true;
}();

}  // namespace

void RegisterContactItemKind() {
  RegisterElementKind(IVuContactItem::iid, "ContactItem", [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = kw::MakeObject<CVuContactItem>();
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<IVuContactItem*>(obj.get())->QueryInterface(riid, out);
  });
}

}  // namespace kw::vu
