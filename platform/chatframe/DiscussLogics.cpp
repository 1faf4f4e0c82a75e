// The host's default discussion sub-logics of kw/chatframe/DiscussLogics.h.
#include "kw/chatframe/DiscussLogics.h"

#include "DefaultParts.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"

namespace kw::chatframe {
namespace {

class CDiscussMsgLogic : public CDefaultLogic<IAppDiscussChatMsgLogic, IAppChatFrameEventHandler> {
 public:
  CDiscussMsgLogic() : CDefaultLogic("DiscussMsgLogic") {}
  HRESULT SetMsgLogicHelper(IUnknown* helper) override {
    helper_ = helper;
    Log("SetMsgLogicHelper", Args(helper));
    return S_OK;
  }
  HRESULT OnInitComplete() override {
    Log("OnInitComplete", "");
    return S_OK;
  }
  HRESULT InitMsgView() override {
    Log("InitMsgView", "");
    return S_OK;
  }
  HRESULT InitQuickbar() override {
    Log("InitQuickbar", "");
    return S_OK;
  }
  HRESULT SetQuickbarLogic(IUnknown* quickbarLogic) override {
    quickbar_ = quickbarLogic;
    Log("SetQuickbarLogic", Args(quickbarLogic));
    return S_OK;
  }
  HRESULT OnRecvMessage(IKwData* message) override {
    Log("OnRecvMessage", Args(message));
    return S_OK;
  }
  // The window's own discussion: its messages are disposed of by the window.
  HRESULT GetMsgBehavior(BSTR routeName, BSTR subtype, BSTR key, BSTR flagName, BOOL* decided,
                         IKwData* routeData) override {
    Log("GetMsgBehavior", Args(routeName, subtype, key, flagName, decided, routeData));
    if (!decided) return E_POINTER;
    *decided = TRUE;
    return S_OK;
  }
  HRESULT OnClickLink(IKwData* link) override {
    Log("OnClickLink", Args(link));
    return S_OK;
  }
  HRESULT GetSecurityTips(BSTR* text) override {
    Log("GetSecurityTips", Args(text));
    return E_NOTIMPL;
  }
  HRESULT HandleEvent(DWORD eventId, IKwData* data) override {
    Log("HandleEvent", Args(eventId, data));
    return S_OK;
  }
  HRESULT HandleEventEx(IUnknown* object, DWORD eventId, DWORD param) override {
    Log("HandleEventEx", Args(object, eventId, param));
    return S_OK;
  }

 private:
  ComPtr<IUnknown> helper_;
  ComPtr<IUnknown> quickbar_;
};

class CDiscussQuickbarLogic : public CDefaultComponent<IAppDiscussQuickbarLogic> {
 public:
  CDiscussQuickbarLogic() : CDefaultComponent("DiscussQuickbarLogic") {}
  HRESULT Init(IUnknown* element, IUnknown* chatFrameType) override {
    Log("Init", Args(element, chatFrameType));
    return S_OK;
  }
};

class CDiscussSideBarLogic : public CDefaultLogic<IAppDiscussSideBarLogic> {
 public:
  CDiscussSideBarLogic() : CDefaultLogic("DiscussSideBarLogic") {}
  HRESULT Create(IUnknown* parent, DWORD param) override {
    Log("Create", Args(parent, param));
    return S_OK;
  }
  HRESULT OnMemberMenu(DWORD memberUin) override {
    Log("OnMemberMenu", Args(memberUin));
    return S_OK;
  }
  HRESULT OnMemberDbClick(DWORD memberUin) override {
    Log("OnMemberDbClick", Args(memberUin));
    return S_OK;
  }
};

class CDiscussProfileLogic : public CDefaultLogic<IAppDiscussProfileCtrlLogic> {
 public:
  CDiscussProfileLogic() : CDefaultLogic("DiscussProfileLogic") {}
  HRESULT Uninit() override {
    Log("Uninit", "");
    return S_OK;
  }
  HRESULT InitProfile(IUnknown* profileRoot) override {
    Log("InitProfile", Args(profileRoot));
    return S_OK;
  }
  HRESULT OpenInfoPage(BSTR text) override {
    Log("OpenInfoPage", Args(text));
    return S_OK;
  }
  HRESULT ModifyDiscussName(BSTR name, LONG* result) override {
    Log("ModifyDiscussName", Args(name, result));
    if (result) *result = 0;
    return S_OK;
  }
};

void RegisterDiscussLogics() {
  kw::MapObject(IAppDiscussChatMsgLogic::iid, &MakePart<CDiscussMsgLogic, IAppDiscussChatMsgLogic>);
  kw::MapObject(IAppDiscussQuickbarLogic::iid, &MakePart<CDiscussQuickbarLogic, IAppDiscussQuickbarLogic>);
  kw::MapObject(IAppDiscussSideBarLogic::iid, &MakePart<CDiscussSideBarLogic, IAppDiscussSideBarLogic>);
  kw::MapObject(IAppDiscussProfileCtrlLogic::iid, &MakePart<CDiscussProfileLogic, IAppDiscussProfileCtrlLogic>);
}

// At load and after every reset, which empties the core's manifest first (the core's hook runs
// earlier).
const bool registered = [] {
  RegisterDiscussLogics();
  kw::RegisterResetHook(RegisterDiscussLogics);
  return true;
}();

}  // namespace
}  // namespace kw::chatframe
