// The other web element type: keeps the last URL it opened (shown in the tree).
#include "Kinds.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuOtherWeb.h"

namespace kw::vu {
namespace {

class CVuOtherWeb : public CVuElementImpl<IVuOtherWebBrowser> {
 public:
  CVuOtherWeb() : CVuElementImpl("OtherWeb") {}
  // A null or empty address is refused before anything is journaled or stored, so the "url"
  // property keeps the last address that was accepted.
  HRESULT Navigate(BSTR url, DWORD flags) override {
    if (kw::BstrView(url).empty()) return E_INVALIDARG;
    std::string text = Util::Convert::WSToUtf8(kw::BstrView(url));
    // Flags are journaled only when set: address "a" with flags 4 gives "a flags 4", with flags 0
    // just "a".
    if (flags) text += " flags " + std::to_string(flags);
    kw::JournalAppend("otherweb.navigate", text);
    core_.SetText("url", url);
    return S_OK;
  }
};

}  // namespace

void RegisterOtherWebKind() {
  RegisterElementKind(IVuOtherWebBrowser::iid, "OtherWeb", [](REFIID riid, void** out) -> HRESULT {
    // The out pointer is cleared before anything can fail, so a caller that runs into
    // E_OUTOFMEMORY finds null there.
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = kw::MakeObject<CVuOtherWeb>();
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<IVuOtherWebBrowser*>(obj.get())->QueryInterface(riid, out);
  });
}

}  // namespace kw::vu
