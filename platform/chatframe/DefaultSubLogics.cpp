// The host's default logics of a chat window's sub-controls.
#include "DefaultParts.h"
#include "kw/core/HostCore.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuKinds.h"

namespace kw::chatframe {
namespace {

// The group flavour of the shared profile logic; it adds only the group title call, which has no
// title to give.
class CDefaultProfileLogic : public CDefaultProfileLogicOf<IAppGroupProfileCtrlLogic> {
 public:
  CDefaultProfileLogic() : CDefaultProfileLogicOf("ProfileLogic") {}
  HRESULT GetGroupTitle(BSTR* title) override {
    Log("GetGroupTitle", Args(title));
    // title is left unwritten, so a caller must look at the result before it reads the string.
    return E_NOTIMPL;
  }
};

// Passes FALSE where the discussion window's message logic passes TRUE; everything else comes from
// the shared base.
class CDefaultMsgLogic : public CDefaultMsgLogicOf<IAppGroupChatMsgLogic> {
 public:
  CDefaultMsgLogic() : CDefaultMsgLogicOf("MsgLogic", FALSE) {}
};

// Accepts creation and both kinds of event with S_OK and does nothing but log them. Events are not
// journalled here, unlike in the session's HandleEvent.
class CDefaultToolbarLogic : public CDefaultLogic<IAppGroupToolbarCtrlLogic, IAppChatFrameEventHandler> {
 public:
  CDefaultToolbarLogic() : CDefaultLogic("ToolbarLogic") {}
  HRESULT Create() override {
    Log("Create", "");
    return S_OK;
  }
  HRESULT HandleEvent(DWORD eventId, IKwData* data) override {
    Log("HandleEvent", Args(eventId, data));
    return S_OK;
  }
  HRESULT HandleEventEx(IUnknown* object, DWORD eventId, DWORD param) override {
    Log("HandleEventEx", Args(object, eventId, param));
    return S_OK;
  }
};

// Each call succeeds after logging; no record of a shown bar is kept, so HideBar without an
// earlier ShowBar is just as valid.
class CDefaultPromptLogic : public CDefaultLogic<IAppGroupChatFramePromptCtrlLogic> {
 public:
  CDefaultPromptLogic() : CDefaultLogic("PromptLogic") {}
  HRESULT HideBar() override {
    Log("HideBar", "");
    return S_OK;
  }
  HRESULT ShowBar(IKwData* bar) override {
    Log("ShowBar", Args(bar));
    return S_OK;
  }
  HRESULT OnItemClick(IKwData* click) override {
    Log("OnItemClick", Args(click));
    return S_OK;
  }
};

// Builds the side bar's two elements the module reaches through it: the member list and the home
// page's web element.
class CDefaultSideBarLogic : public CDefaultLogic<IAppGroupSideBarLogic> {
 public:
  CDefaultSideBarLogic() : CDefaultLogic("SideBarLogic") {}
  // Has to run before GetMemberList and GetMiniportalIE have an element to hand out, since both
  // members are empty until then.
  HRESULT Create(IUnknown* parent, DWORD param) override {
    Log("Create", Args(parent, param));
    ComPtr<IVuElement> parentElement;
    // With a null parent, or one that is no IVuElement, parentElement stays empty and the elements
    // are created with a null parent.
    if (parent) parent->QueryInterface(IVuElement::iid, parentElement.put_void());
    // The two guards make a repeated call keep the elements it already has, under the parent of
    // the call that made them; a different parent passed later has no effect on them.
    if (!web_) web_ = kw::vu::CreateElement(IVuIE::iid, u"MiniportalIE", parentElement.get());
    if (!list_) list_ = kw::vu::CreateElement(IVuMemberList::iid, u"MemberList", parentElement.get());
    // Both elements are required. If just one could be made it is kept, so another Create after
    // E_FAIL tries only for the one still absent.
    return web_ && list_ ? S_OK : E_FAIL;
  }
  HRESULT GetMemberList(IUnknown** out) override { return HandOut(list_, out); }
  HRESULT GetMiniportalIE(IUnknown** out) override { return HandOut(web_, out); }
  HRESULT ApplyMiniportalStatus(int status, BOOL apply) override {
    Log("ApplyMiniportalStatus", Args(status, apply));
    return S_OK;
  }
  HRESULT ApplyMiniportalSize(int first, int second) override {
    Log("ApplyMiniportalSize", Args(first, second));
    return S_OK;
  }
  HRESULT ShowSearchEdit(BOOL show) override {
    Log("ShowSearchEdit", Args(show));
    return S_OK;
  }
  // The module's own operations: nothing stands behind them here.
  HRESULT SetMiniportalStatus(DWORD param, int status) override {
    // The log entry is the sole effect; the E_NOTIMPL tells the caller that the status was not
    // taken.
    Log("SetMiniportalStatus", Args(param, status));
    return E_NOTIMPL;
  }
  HRESULT SetMiniportalIE(IUnknown* webElement) override {
    Log("SetMiniportalIE", Args(webElement));
    return E_NOTIMPL;
  }
  HRESULT ReportClick19() override {
    Log("ReportClick19", "");
    return E_NOTIMPL;
  }
  HRESULT ReportClick20() override {
    Log("ReportClick20", "");
    return E_NOTIMPL;
  }
  HRESULT GetSearchDataSink(IUnknown** out) override {
    Log("GetSearchDataSink", Args(out));
    // The out pointer is cleared even though the call fails, so a caller that releases whatever it
    // got does not touch a stale pointer.
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  ComPtr<IVuElement> web_;
  ComPtr<IVuElement> list_;
};

// Fills the quick bar element it is given with two buttons. It keeps neither the element nor the
// chat frame type, so Init is all there is to its state.
class CDefaultQuickbarLogic : public CDefaultComponent<IAppGroupQuickbarLogic> {
 public:
  CDefaultQuickbarLogic() : CDefaultComponent("QuickbarLogic") {}
  // The host's quick bar markup: the message-setting and message-view buttons, named by GUID texts.
  HRESULT Init(IUnknown* element, IUnknown* chatFrameType) override {
    Log("Init", Args(element, chatFrameType));
    ComPtr<IVuElement> root;
    // An element that is null or gives no IVuElement is not an error: the buttons are skipped and
    // Init still returns S_OK.
    if (element && SUCCEEDED(element->QueryInterface(IVuElement::iid, root.put_void())) && root) {
      // Each name is looked up under the root first, so a second Init on the same element, or
      // markup that already has the button, does not lead to a duplicate. The created element's
      // pointer is not kept here.
      for (const char16_t* name : {u"9AD21608-66C7-45AA-941A-FF3F153ED0D8", u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63"})
        if (!kw::vu::FindByPath(root.get(), name)) kw::vu::CreateElement(IVuButton::iid, name, root.get());
    }
    return S_OK;
  }
};

// Takes a mode and logs it; the value is not stored, so it cannot be read back from here.
class CDefaultSubLogicA : public CDefaultLogic<IAppChatFrameSubLogicA> {
 public:
  CDefaultSubLogicA() : CDefaultLogic("SubLogicA") {}
  HRESULT SetMode(DWORD mode) override {
    Log("SetMode", Args(mode));
    return S_OK;
  }
};

class CDefaultSubLogicB : public CDefaultLogic<IAppChatFrameSubLogicB> {
 public:
  CDefaultSubLogicB() : CDefaultLogic("SubLogicB") {}
};

// Built directly on the host object base, so it passes its own name to LogCall where the other
// classes use the base's Log.
class CMsgLogicHelper : public kw::HostObject<IAppChatMsgLogicHelper> {
 public:
  HRESULT SetChatFrameType(IUnknown* chatFrameType) override {
    // Holds a reference to the type until another one, or null, is set or the helper is destroyed.
    type_ = chatFrameType;
    LogCall("MsgLogicHelper", "SetChatFrameType", Args(chatFrameType));
    return S_OK;
  }

 private:
  ComPtr<IUnknown> type_;
};

}  // namespace

// Ties each interface id to a factory, so the logics are made on request and not here.
// RegisterDefaultObjects calls this at load and again after every reset, because a reset empties
// the manifest. A new logic needs its class above and a line here; without the line its id is not
// mapped.
void RegisterSubLogics() {
  kw::MapObject(IAppGroupProfileCtrlLogic::iid, &MakePart<CDefaultProfileLogic, IAppGroupProfileCtrlLogic>);
  kw::MapObject(IAppGroupChatMsgLogic::iid, &MakePart<CDefaultMsgLogic, IAppGroupChatMsgLogic>);
  kw::MapObject(IAppGroupToolbarCtrlLogic::iid, &MakePart<CDefaultToolbarLogic, IAppGroupToolbarCtrlLogic>);
  kw::MapObject(IAppGroupChatFramePromptCtrlLogic::iid,
                &MakePart<CDefaultPromptLogic, IAppGroupChatFramePromptCtrlLogic>);
  kw::MapObject(IAppGroupSideBarLogic::iid, &MakePart<CDefaultSideBarLogic, IAppGroupSideBarLogic>);
  kw::MapObject(IAppGroupQuickbarLogic::iid, &MakePart<CDefaultQuickbarLogic, IAppGroupQuickbarLogic>);
  kw::MapObject(IAppChatFrameSubLogicA::iid, &MakePart<CDefaultSubLogicA, IAppChatFrameSubLogicA>);
  kw::MapObject(IAppChatFrameSubLogicB::iid, &MakePart<CDefaultSubLogicB, IAppChatFrameSubLogicB>);
  kw::MapObject(IAppChatMsgLogicHelper::iid, &MakePart<CMsgLogicHelper, IAppChatMsgLogicHelper>);
}

}  // namespace kw::chatframe
