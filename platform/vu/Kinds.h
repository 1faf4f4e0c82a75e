// The framework's own element kinds (internal to the stand-in library).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuKinds.h"

namespace kw::vu {

// The factory of an element kind: a new T, queried through its interface Itf.
template <class T, class Itf>
ElementFactory FactoryOf() {
  return [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = kw::MakeObject<T>();
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<Itf*>(obj.get())->QueryInterface(riid, out);
  };
}

template <class T, class Itf>
void RegisterKind(REFCLSID id, const char* name) {
  RegisterElementKind(id, name, FactoryOf<T, Itf>());
}

// State the host API reads from kinds that have no interface for it.
struct IVuStandInKindState : IUnknown {
  KW_INTERFACE(IUnknown, "{9D2C7F40-1E6B-4C3A-8F5D-0B7A2E4C6D18}");  // stand-in id
  virtual IUnknown* Comparator(bool priority) = 0;  // no reference added
  virtual IIEHostSink* HostSink() = 0;              // no reference added
  virtual HRESULT AddNode(DWORD uin, const RECT& rect, int iconOffset) = 0;
  virtual HRESULT SetSelection(const std::vector<DWORD>& uins) = 0;
  // The text of a list cell; none for a cell never written or a kind without cells.
  virtual std::optional<std::u16string> CellText(long, long) { return std::nullopt; }
};

// Registers the built-in kinds (once).
void RegisterBuiltInKinds();
// The element-extension element kind (kw/vu/VuExtElement.h); called by RegisterBuiltInKinds.
void RegisterExtElementKind();
// The other web element type (kw/vu/VuOtherWeb.h); called by RegisterBuiltInKinds.
void RegisterOtherWebKind();
// The contact item element of search results (kw/vu/VuContactItem.h); called by RegisterBuiltInKinds.
void RegisterContactItemKind();
// Frames, labels, edits and the form controls (kw/vu/VuFormKinds.h); called by RegisterBuiltInKinds.
void RegisterFormKinds();
// The bubble tip, the extended message box and the cell image (kw/vu/VuNoticeKinds.h).
void RegisterNoticeKinds();
// The tab control, tab button and control element (kw/vu/VuTabKinds.h).
void RegisterTabKinds();

// A cell image of this framework: its file and flag (false for any other object), and a new one.
// A list keeps the picture a cell shows, not the element it was given.
bool ReadCellImage(IUnknown* image, std::u16string* file, bool* flag);
ComPtr<IUnknown> MakeCellImage(const std::u16string& file, bool flag);

// The kinds of dialog windows (rich text, link item, head button, cell image); called by
// RegisterBuiltInKinds.
void RegisterDialogKinds();


// The web elements' shared state (kept by the host side, emptied on reset).
void RecordCookie(std::u16string url, std::u16string name, std::u16string value);
// FALSE when no result was scripted for the function.
bool ScriptedResult(std::u16string_view function, VARIANT* result);

}  // namespace kw::vu
