// The host's default chat window: the panel control (an element), its logic and the items object.
#include "DefaultParts.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuElementImpl.h"

namespace kw::chatframe {
namespace {

// The reset hook is registered once, when the static is initialised on first use. The hook calls
// this function again, so it must not run until that initialisation is over.
FlagKind& SidebarStateKind() {
  static FlagKind kind = [] {
    kw::RegisterResetHook([] { SidebarStateKind() = FlagKind::DWord; });
    return FlagKind::DWord;
  }();
  return kind;
}

// Sizes the default logic answers (the module's logics read their own from configuration).
constexpr SIZE kMinWithSidebar{560, 480};
constexpr SIZE kMinWithoutSidebar{420, 480};
constexpr SIZE kDefaultSize{680, 560};
constexpr SIZE kSidebarSize{200, 560};
// What the host measured for a window and its side bar.
constexpr SIZE kFrameSize{500, 400};
constexpr SIZE kMeasuredSidebarSize{150, 600};

// Lets ItemsText read the items back through QueryInterface, without knowing the class behind the
// pointer.
struct IChatFrameItemsState : IUnknown {
  KW_INTERFACE(IUnknown, "{6A3D9F12-8E4B-4C71-A25D-3F0E7B1C9D46}");  // stand-in id
  virtual std::string Text() = 0;
};

// Keeps each text in the form Arg gives it, so the log line and Text() show the same thing.
class CChatFrameItems : public kw::HostObject<IAppChatFrameItems, IChatFrameItemsState> {
 public:
  HRESULT SetTitle(BSTR title) override {
    title_ = Arg(title);
    LogCall("Items", "SetTitle", title_);
    return S_OK;
  }
  HRESULT SetSmallIcon(BSTR path) override {
    small_ = Arg(path);
    LogCall("Items", "SetSmallIcon", small_);
    return S_OK;
  }
  HRESULT SetLargeIcon(BSTR path) override {
    large_ = Arg(path);
    LogCall("Items", "SetLargeIcon", large_);
    return S_OK;
  }
  std::string Text() override {
    std::string s;
    // Skips a text that is still empty and puts a space only between entries: with the title and
    // large icon set, the result is "title=... large=..." with a single space.
    auto add = [&](const char* key, const std::string& v) {
      if (v.empty()) return;
      if (!s.empty()) s += ' ';
      s += std::string(key) + "=" + v;
    };
    add("title", title_);
    add("small", small_);
    add("large", large_);
    return s;
  }

 private:
  std::string title_, small_, large_;
};

class CDefaultPanelLogic : public CDefaultLogic<IAppChatFramePanelLogic> {
 public:
  CDefaultPanelLogic() : CDefaultLogic("PanelLogic") {}

  HRESULT InitChatFrameItems(IAppChatFrameItems* items) override {
    // Takes a reference that lasts as long as the logic. Until this call, GetChatFrameItems
    // answers S_FALSE and null.
    items_ = items;
    Log("InitChatFrameItems", Args(static_cast<IUnknown*>(items)));
    return S_OK;
  }
  HRESULT GetChatFrameItems(IAppChatFrameItems** out) override { return HandOut(items_, out); }
  HRESULT AttachLogic(IUnknown* subCtrl) override {
    Log("AttachLogic", Args(subCtrl));
    return S_OK;
  }
  HRESULT OnPanelCreated() override {
    Log("OnPanelCreated", "");
    return S_OK;
  }
  HRESULT SetPanelMode(DWORD mode) override {
    Log("SetPanelMode", Args(mode));
    return S_OK;
  }
  HRESULT GetMinSize(BOOL withSidebar, SIZE* size) override {
    // Logged before the pointer is tested, so a call that ends in E_POINTER still shows in the
    // log; the other size methods keep the same order.
    Log("GetMinSize", Args(withSidebar));
    if (!size) return E_POINTER;
    *size = withSidebar ? kMinWithSidebar : kMinWithoutSidebar;
    return S_OK;
  }
  HRESULT GetDefaultSize(BOOL withSidebar, SIZE* size) override {
    // The flag only reaches the log; the answer is 680x560 with or without the side bar.
    Log("GetDefaultSize", Args(withSidebar));
    if (!size) return E_POINTER;
    *size = kDefaultSize;
    return S_OK;
  }
  HRESULT GetSidebarDefaultSize(SIZE* size) override {
    Log("GetSidebarDefaultSize", "");
    if (!size) return E_POINTER;
    *size = kSidebarSize;
    return S_OK;
  }
  // Answers the fixed "measured" 500x400, a different value from the default size, so a caller's
  // result shows which of the two it used.
  HRESULT GetFrameSize(BOOL withSidebar, SIZE* out) override {
    Log("GetFrameSize", Args(withSidebar));
    if (!out) return E_POINTER;
    *out = kFrameSize;
    return S_OK;
  }
  HRESULT GetSidebarSize(SIZE* out) override {
    Log("GetSidebarSize", "");
    if (!out) return E_POINTER;
    *out = kMeasuredSidebarSize;
    return S_OK;
  }

 private:
  ComPtr<IAppChatFrameItems> items_;
};

// The window's view: it holds the logic, finds its frame through the owner window and answers the
// two side bar events. Calls and events are logged, and HandleEvent also writes to the journal.
class CDefaultPanelCtrl
    : public kw::vu::CVuElementImpl<IAppChatFramePanelCtrl, IAppChatView, IAppChatFrameEventHandler, IAppChatFrame> {
 public:
  CDefaultPanelCtrl() : CVuElementImpl("PanelCtrl") {
    // The view holds its logic, which may hold the view: closing the window ends both.
    core_.SetOnClose([this] { logic_.reset(); });
  }

  HRESULT SetLogic(IUnknown* logic) override {
    // The assignment takes a reference and releases the former logic; null detaches it and sets
    // the element's "logic" value to false.
    logic_ = logic;
    LogCall("PanelCtrl", "SetLogic", Args(logic));
    core_.SetBool("logic", logic != nullptr);
    return S_OK;
  }
  HRESULT GetLogic(IUnknown** out) override { return HandOut(logic_, out); }
  HRESULT GetDumlResource(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return E_NOTIMPL;
  }
  // Three outcomes besides a null out: the error of GetOwnerWindow, S_FALSE with null when there
  // is no owner window, or the answer of QueryInterface, whose reference belongs to the caller.
  HRESULT GetFrame(IVuFrame** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComPtr<IUnknown> window;
    KW_RETURN_IF_FAILED(core_.GetOwnerWindow(window.put()));
    if (!window) return S_FALSE;
    return window->QueryInterface(IVuFrame::iid, reinterpret_cast<void**>(out));
  }
  // The side bar starts as shown (1). Event 166 flips it to 0, a following 168 then writes bShow =
  // 0 into the caller's record, and another 166 brings it back to 1. A 168 without a record has
  // nowhere to write and is just logged.
  HRESULT HandleEvent(DWORD eventId, IKwData* data) override {
    LogCall("PanelCtrl", "HandleEvent", Args(eventId, data));
    // 168 asks whether the side bar shows ("bShow"), 166 shows or hides it.
    if (eventId == kEventQuerySidebar && data) WriteSidebarState(data);
    if (eventId == kEventToggleSidebar) sidebarShown_ = !sidebarShown_;
    // Comes after the state is written, so the journal shows the record with the bShow answer in
    // it, while the call log above shows it as it arrived.
    JournalEvent("view", eventId, data);
    return S_OK;
  }
  HRESULT HandleEventEx(IUnknown* object, DWORD eventId, DWORD param) override {
    LogCall("PanelCtrl", "HandleEventEx", Args(object, eventId, param));
    return S_OK;
  }

 private:
  // The value is the same in all three cases; only the stored type differs, as chosen by
  // SetSidebarStateKind, so that readers can be run against each type.
  void WriteSidebarState(IKwData* data) const {
    switch (SidebarStateKind()) {
      case FlagKind::Bool: data->SetBool(u"bShow", static_cast<BOOL>(sidebarShown_)); break;
      case FlagKind::Int: data->SetInt(u"bShow", static_cast<int>(sidebarShown_)); break;
      case FlagKind::DWord: data->SetDWord(u"bShow", sidebarShown_); break;
    }
  }

  static constexpr DWORD kEventToggleSidebar = 166;
  static constexpr DWORD kEventQuerySidebar = 168;
  ComPtr<IUnknown> logic_;
  // A DWORD and not a bool, because it is stored as DWORD, int or BOOL; the ! operator keeps it at
  // 0 or 1.
  DWORD sidebarShown_ = 1;
};

}  // namespace

// The second template argument names the base through which MakePart calls QueryInterface.
HRESULT MakePanelLogic(REFIID riid, void** out) {
  return MakePart<CDefaultPanelLogic, IAppChatFramePanelLogic>(riid, out);
}
// CDefaultPanelCtrl has several interface bases, so naming one makes the conversion before
// QueryInterface unambiguous.
HRESULT MakePanelCtrl(REFIID riid, void** out) { return MakePart<CDefaultPanelCtrl, IAppChatFramePanelCtrl>(riid, out); }

// Detach gives up the local reference without releasing it, so the caller receives it and must
// release it. On failure *out is null.
HRESULT CreateChatFrameItems(IAppChatFrameItems** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto items = kw::MakeObject<CChatFrameItems>();
  if (!items) return E_OUTOFMEMORY;
  *out = static_cast<IAppChatFrameItems*>(items.Detach());
  return S_OK;
}

// Affects panels that already exist too, because the kind is read at each query; a reset brings
// back DWord.
void SetSidebarStateKind(FlagKind kind) { SidebarStateKind() = kind; }

// Gives an empty text for a null pointer, for an object that does not offer IChatFrameItemsState
// and for items on which nothing was set.
std::string ItemsText(IAppChatFrameItems* items) {
  ComPtr<IChatFrameItemsState> state;
  if (!items || FAILED(items->QueryInterface(IChatFrameItemsState::iid, state.put_void())) || !state) return {};
  return state->Text();
}

}  // namespace kw::chatframe
