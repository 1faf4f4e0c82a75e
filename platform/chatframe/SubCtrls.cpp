// The host's default sub-controls of a chat window, element kinds of the UI framework stand-in.
#include "DefaultParts.h"
#include "kw/vu/VuElementImpl.h"

namespace kw::chatframe {
namespace {

// A control that takes a logic; the logic is let go when the control closes.
template <class Kind>
class CSubCtrl : public kw::vu::CVuElementImpl<Kind> {
 public:
  explicit CSubCtrl(std::string name) : kw::vu::CVuElementImpl<Kind>(name), name_(std::move(name)) {
    this->core_.SetOnClose([this] { logic_.reset(); });
  }
  HRESULT SetLogic(IUnknown* logic) override {
    logic_ = logic;
    LogCall(name_, "SetLogic", Args(logic));
    this->core_.SetBool("logic", logic != nullptr);
    return S_OK;
  }
  HRESULT GetLogic(IUnknown** out) override { return HandOut(logic_, out); }

 protected:
  std::string name_;
  ComPtr<IUnknown> logic_;
};

// The message area, with its message view and quick bar as children.
class CMsgCtrl : public CSubCtrl<IAppChatMsgCtrl> {
 public:
  CMsgCtrl() : CSubCtrl("MsgCtrl") {
    core_.SetOnClose([this] {
      logic_.reset();
      view_.reset();
      quickbar_.reset();
    });
  }
  // Not in the constructor: the children reach us through QueryInterface, which needs a reference.
  HRESULT FinalConstruct() override {
    view_ = kw::vu::CreateElement(IVuRichEdit::iid, u"MsgView", core_.Public());
    quickbar_ = kw::vu::CreateElement(IVuPanel::iid, u"Quickbar", core_.Public());
    return view_ && quickbar_ ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetMsgView(IUnknown** out) override { return HandOut(view_, out); }
  HRESULT GetQuickbarElement(IUnknown** out) override { return HandOut(quickbar_, out); }
  HRESULT GetQuickbarChatFrameType(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComPtr<IAppChatFrameLogic> logic;
    if (!logic_ || FAILED(logic_->QueryInterface(IAppChatFrameLogic::iid, logic.put_void())) || !logic) return S_FALSE;
    return logic->GetChatFrameType(out);
  }
  HRESULT SetQuickbarDuml(BSTR duml) override {
    core_.SetText("quickbarDuml", duml);
    LogCall(name_, "SetQuickbarDuml", Args(duml));
    return S_OK;
  }

 private:
  ComPtr<IVuElement> view_;
  ComPtr<IVuElement> quickbar_;
};

class CToolbarCtrl : public CSubCtrl<IAppChatFrameToolbarCtrl> {
 public:
  CToolbarCtrl() : CSubCtrl("ToolbarCtrl") {
    core_.SetOnClose([this] {
      if (auto logic = ChatLogic()) logic->SetChatView(nullptr);
      logic_.reset();
    });
  }
  // The bar is its logic's chat view: the logic finds its container through it. Closing the bar
  // takes the view back, so the two do not hold each other.
  HRESULT SetLogic(IUnknown* logic) override {
    if (auto old = ChatLogic()) old->SetChatView(nullptr);
    const HRESULT hr = CSubCtrl::SetLogic(logic);
    if (auto now = ChatLogic()) now->SetChatView(core_.Public());
    return hr;
  }
  HRESULT CreateToolbar() override {
    LogCall(name_, "CreateToolbar", "");
    ComPtr<IAppChatFrameToolbarCtrlLogic> logic;
    if (logic_ && SUCCEEDED(logic_->QueryInterface(IAppChatFrameToolbarCtrlLogic::iid, logic.put_void())) && logic)
      logic->Create();
    return S_OK;
  }

 private:
  ComPtr<IAppChatFrameLogic> ChatLogic() {
    ComPtr<IAppChatFrameLogic> logic;
    if (logic_) logic_->QueryInterface(IAppChatFrameLogic::iid, logic.put_void());
    return logic;
  }
};

template <class T, class Kind>
HRESULT MakeCtrl(REFIID riid, void** out) {
  return MakePart<T, Kind>(riid, out);
}

template <class Kind>
void RegisterPlain(const char* name) {
  kw::vu::RegisterElementKind(Kind::iid, name, [name](REFIID riid, void** out) {
    return MakePart<CSubCtrl<Kind>, Kind>(riid, out, std::string(name));
  });
}

}  // namespace

void RegisterSubCtrls() {
  kw::vu::RegisterElementKind(IAppChatFramePanelCtrl::iid, "PanelCtrl", &MakePanelCtrl);
  kw::vu::RegisterElementKind(IAppChatMsgCtrl::iid, "MsgCtrl", &MakeCtrl<CMsgCtrl, IAppChatMsgCtrl>);
  kw::vu::RegisterElementKind(IAppChatFrameToolbarCtrl::iid, "ToolbarCtrl",
                              &MakeCtrl<CToolbarCtrl, IAppChatFrameToolbarCtrl>);
  RegisterPlain<IAppChatFrameProfileCtrl>("ProfileCtrl");
  RegisterPlain<IAppChatFrameSubCtrlA>("SubCtrlA");
  RegisterPlain<IAppChatFrameSubCtrlB>("SubCtrlB");
  RegisterPlain<IAppChatFramePromptCtrl>("PromptCtrl");
  RegisterPlain<IAppChatFrameSideBarCtrl>("SideBarCtrl");
}

}  // namespace kw::chatframe
