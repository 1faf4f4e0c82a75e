// The host's default discussion sub-logics of kw/chatframe/DiscussLogics.h.
#include "kw/chatframe/DiscussLogics.h"

#include "DefaultParts.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"

namespace kw::chatframe {
namespace {

// The window's own discussion: its messages are disposed of by the window.
class CDiscussMsgLogic : public CDefaultMsgLogicOf<IAppDiscussChatMsgLogic> {
 public:
  // TRUE is the opposite of what CDefaultMsgLogic passes for a group window.
  CDiscussMsgLogic() : CDefaultMsgLogicOf("DiscussMsgLogic", TRUE) {}
};

// Unlike the group's quick bar logic, Init adds no buttons to the element; it only logs its
// arguments.
class CDiscussQuickbarLogic : public CDefaultComponent<IAppDiscussQuickbarLogic> {
 public:
  CDiscussQuickbarLogic() : CDefaultComponent("DiscussQuickbarLogic") {}
  HRESULT Init(IUnknown* element, IUnknown* chatFrameType) override {
    Log("Init", Args(element, chatFrameType));
    return S_OK;
  }
};

// Creates no elements, in contrast to the group side bar, which builds a member list and a web
// element. The two member calls report success without opening anything.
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

// The discussion flavour of the shared profile logic, adding the rename call.
class CDiscussProfileLogic : public CDefaultProfileLogicOf<IAppDiscussProfileCtrlLogic> {
 public:
  CDiscussProfileLogic() : CDefaultProfileLogicOf("DiscussProfileLogic") {}
  HRESULT ModifyDiscussName(BSTR name, LONG* result) override {
    Log("ModifyDiscussName", Args(name, result));
    // result is optional. It gets 0 whatever the name is, and the name itself is logged but not
    // stored.
    if (result) *result = 0;
    return S_OK;
  }
};

// Local to this file, because the initializer below registers it directly; RegisterDefaultObjects
// does not call it.
void RegisterDiscussLogics() {
  kw::MapObject(IAppDiscussChatMsgLogic::iid, &MakePart<CDiscussMsgLogic, IAppDiscussChatMsgLogic>);
  kw::MapObject(IAppDiscussQuickbarLogic::iid, &MakePart<CDiscussQuickbarLogic, IAppDiscussQuickbarLogic>);
  kw::MapObject(IAppDiscussSideBarLogic::iid, &MakePart<CDiscussSideBarLogic, IAppDiscussSideBarLogic>);
  kw::MapObject(IAppDiscussProfileCtrlLogic::iid, &MakePart<CDiscussProfileLogic, IAppDiscussProfileCtrlLogic>);
}

// At load and after every reset, which empties the core's manifest first (the core's hook runs
// earlier).
const bool registered = [] {
  // The hook covers only later resets, so the first registration has to be made by hand.
  RegisterDiscussLogics();
  kw::RegisterResetHook(RegisterDiscussLogics);
  // The value has no meaning of its own; the constant exists so that its initializer runs at load.
  return true;
}();

}  // namespace
}  // namespace kw::chatframe
