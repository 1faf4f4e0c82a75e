/*
 * Hosts floating cards without drawing them. ShowCard parks a provider and posts ShowPending,
 * which runs from the loop, takes down the card on show, asks the new provider for its content and
 * position, and raises the show message on that content with value 1. HideCard and
 * LeaveFloatingCard drop the parked provider and take the shown card down, raising the message
 * with 0 before OnTipHide. The host objects hold no state of their own: they share one CardState,
 * so one host can hide a card that another showed. FireClientLock is separate and passes an event
 * to the registered lock extensions.
 */
#include "kw/rbutil/FloatingCardHost.h"

#include <cstdio>
#include <string>

#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/FloatingCardMgr.h"
#include "kw/rbutil/GroupMemTipMgr.h"
#include "kw/services/MxLockExtension.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuKinds.h"

namespace kw {
namespace {

constexpr const char* kJournal = "cards.host";

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The window is made at the first show and kept until a reset. The shown provider can be set while
// the shown content is null, when the provider gave no content.
struct CardState {
  bool available = true;
  bool withEx = true;
  ComPtr<IVuElement> window;
  ComPtr<IRbFloatingCardProvider> pending;  // shown from the loop
  // True while a ShowPending task is waiting. A second ShowCard in that time just replaces
  // pending, so two calls in a row show the second card alone.
  bool showPosted = false;
  ComPtr<IRbFloatingCardProvider> shownProvider;
  ComPtr<IVuElement> shownContent;
};

CardState& State() {
  static CardState state;
  return state;
}

void SendShowFlag(IVuElement* content, DWORD value) {
  VUMSG msg;
  msg.message = kFloatingCardShowMessage;
  msg.value = value;
  // The number in this text is a literal of its own, so change it together with
  // kFloatingCardShowMessage.
  JournalAppend(kJournal, "message 0x456 " + std::to_string(value));
  vu::RaiseMessage(content, msg);
}

// Takes the shown card down: the content hears the end of its display period, the provider is told.
bool HideShown() {
  CardState& s = State();
  // Both references leave the shared state before any callback, so a hide made from inside one
  // finds nothing shown and OnTipHide is called once per card. The locals keep both objects alive
  // until the calls are done.
  ComPtr<IRbFloatingCardProvider> provider = std::move(s.shownProvider);
  ComPtr<IVuElement> content = std::move(s.shownContent);
  s.shownProvider = nullptr;
  s.shownContent = nullptr;
  if (!provider) return false;
  // A card whose provider gave no content has nobody to message, but its provider still hears
  // OnTipHide.
  if (content) SendShowFlag(content.get(), 0);
  JournalAppend(kJournal, "OnTipHide");
  provider->OnTipHide();
  return true;
}

std::string ElementName(IVuElement* e) {
  BSTR name = nullptr;
  e->GetName(&name);
  std::string text = Util::Convert::WSToUtf8(BstrView(name));
  SysFreeString(name);
  return text.empty() ? std::string("(unnamed)") : text;
}

void ShowPending() {
  CardState& s = State();
  // Cleared before the provider is called, so a ShowCard made from its callbacks posts a new task
  // instead of waiting for this one.
  s.showPosted = false;
  ComPtr<IRbFloatingCardProvider> provider = std::move(s.pending);
  s.pending = nullptr;
  // Nothing is pending when a hide came between ShowCard and this task.
  if (!provider) return;
  HideShown();
  // The card is a window of its own, with its handle.
  if (!s.window) s.window = vu::CreateElement(IVuFrame::iid, u"FloatingCard");
  ComPtr<IVuElement> content;
  const HRESULT hr = provider->GetTipContentControl(s.window.get(), content.put());
  DWORD pos = 0;
  provider->GetTipPosParam(&pos);
  // Recorded even if the content failed, so that the next hide still tells this provider.
  s.shownProvider = provider;
  if (FAILED(hr) || !content) {
    JournalAppend(kJournal, "no content " + Hex(hr));
    return;
  }
  JournalAppend(kJournal, "shown content " + ElementName(content.get()) + " pos " + std::to_string(pos));
  s.shownContent = content;
  SendShowFlag(content.get(), 1);
}

// One body for both hosts. ShowCard carries no override here because the template must also
// compile for the interface list without IFloatingCardMgrEx; CFloatingCardHost overrides it and
// forwards to this one.
template <class... Itfs>
class CFloatingCardHostT : public HostObject<Itfs...> {
 public:
  HRESULT UpdateCardRect(RECT rect) override {
    JournalAppend(kJournal, "UpdateCardRect" + RectText(rect));
    return S_OK;
  }
  HRESULT HideCard(BOOL hide) override {
    JournalAppend(kJournal, "HideCard(" + std::to_string(hide) + ")");
    // HideCard(0) leaves its journal line and changes nothing.
    if (hide) {
      State().pending = nullptr;
      HideShown();
    }
    return S_OK;
  }
  HRESULT CardOperation5(DWORD a, DWORD b) override { return Operation(5, a, b); }
  HRESULT CardOperation6(DWORD a, DWORD b) override { return Operation(6, a, b); }
  HRESULT CardOperation7(DWORD a, DWORD b) override { return Operation(7, a, b); }
  HRESULT CardOperation8() override {
    JournalAppend(kJournal, "CardOperation8()");
    return S_OK;
  }
  HRESULT ShowCard(DWORD param, RECT first, RECT second, IRbFloatingCardProvider* provider) {
    JournalAppend(kJournal, "ShowCard(" + std::to_string(param) + ", first " + RectText(first) + ", second " +
                                RectText(second) + ")");
    // A null provider is refused after the journal line, and a card already pending stays pending.
    if (!provider) return E_POINTER;
    CardState& s = State();
    s.pending = ComPtr<IRbFloatingCardProvider>(provider);
    if (!s.showPosted) {
      s.showPosted = true;
      PostTask(&ShowPending);
    }
    return S_OK;
  }

 private:
  HRESULT Operation(int n, DWORD a, DWORD b) {
    JournalAppend(kJournal, "CardOperation" + std::to_string(n) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")");
    return S_OK;
  }
};

class CFloatingCardHost : public CFloatingCardHostT<IFloatingCardMgr, IFloatingCardMgrEx> {
 public:
  HRESULT ShowCard(DWORD param, RECT first, RECT second, IRbFloatingCardProvider* provider) override {
    return CFloatingCardHostT::ShowCard(param, first, second, provider);
  }
};
using CFloatingCardHostNoEx = CFloatingCardHostT<IFloatingCardMgr>;

void MapHost() {
  MapService(IFloatingCardMgr::iid, [](REFIID riid, void** ppv) -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Read when the factory runs, not when it is mapped. An unavailable host is still mapped, but
    // asking for it gives E_FAIL.
    const CardState& s = State();
    if (!s.available) return E_FAIL;
    if (s.withEx) {
      auto host = MakeObject<CFloatingCardHost>();
      if (!host) return E_OUTOFMEMORY;
      return static_cast<IFloatingCardMgr*>(host.get())->QueryInterface(riid, ppv);
    }
    auto host = MakeObject<CFloatingCardHostNoEx>();
    if (!host) return E_OUTOFMEMORY;
    return static_cast<IFloatingCardMgr*>(host.get())->QueryInterface(riid, ppv);
  });
}

const bool registered = [] {
  RegisterFloatingCardHost();
  RegisterResetHook([] {
    // Drops the card and its window without the hide message or OnTipHide.
    State() = CardState();
    RegisterFloatingCardHost();
  });
  return true;
}();

}  // namespace

void RegisterFloatingCardHost() { MapHost(); }

void SetFloatingCardHostAvailable(bool available, bool withEx) {
  State().available = available;
  State().withEx = withEx;
  MapHost();  // a new mapping drops a service made before
}

ComPtr<IVuElement> FloatingCardWindow() { return State().window; }
ComPtr<IVuElement> FloatingCardContent() { return State().shownContent; }

// TRUE means a card was really on show. One that was still pending is dropped as well, but gives
// FALSE.
BOOL LeaveFloatingCard() {
  State().pending = nullptr;
  return HideShown() ? TRUE : FALSE;
}

std::vector<HRESULT> FireClientLock(DWORD eventId) {
  // The sinks are collected with references before the first OnEvent, so a handler that changes
  // the registrations cannot disturb the calls. The results follow the order of the sinks and
  // leave out registrations that do not answer to IMxLockExtension.
  std::vector<ComPtr<IMxLockExtension>> sinks;
  for (const auto& r : GetRegistrations(IMxLockExtension::iid)) {
    ComPtr<IMxLockExtension> ext;
    if (r.sink && SUCCEEDED(r.sink->QueryInterface(IMxLockExtension::iid, ext.put_void())) && ext)
      sinks.push_back(ext);
  }
  std::vector<HRESULT> results;
  for (const auto& ext : sinks) results.push_back(ext->OnEvent(eventId, 0));
  return results;
}

}  // namespace kw
