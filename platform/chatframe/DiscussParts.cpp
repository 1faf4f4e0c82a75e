// The host's discussion-window objects of kw/chatframe/DiscussParts.h.
#include "kw/chatframe/DiscussParts.h"

#include "DefaultParts.h"
#include "kw/core/HostCore.h"

namespace kw::chatframe {
namespace {

// Takes the flag and the size and logs them. Neither is stored, so the order of the two calls does
// not matter.
class CInitialSize : public kw::HostObject<IAppChatFrameInitialSize> {
 public:
  HRESULT SetFlag(DWORD flag) override {
    LogCall("InitialSize", "SetFlag", Args(flag));
    return S_OK;
  }
  HRESULT SetSize(SIZE size) override {
    LogCall("InitialSize", "SetSize", Args(size));
    return S_OK;
  }
};

// The discussion counterpart of CDefaultToolbarLogic: creation and events succeed and leave only a
// log line.
class CDiscussToolbarLogic : public CDefaultLogic<IAppDiscussToolbarCtrlLogic, IAppChatFrameEventHandler> {
 public:
  CDiscussToolbarLogic() : CDefaultLogic("DiscussToolbarLogic") {}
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

}  // namespace

// Runs as part of RegisterDefaultObjects, which repeats it after every reset, so it needs no reset
// hook of its own, unlike RegisterDiscussLogics.
void RegisterDiscussParts() {
  kw::MapObject(IAppChatFrameInitialSize::iid, &MakePart<CInitialSize, IAppChatFrameInitialSize>);
  kw::MapObject(IAppDiscussToolbarCtrlLogic::iid, &MakePart<CDiscussToolbarLogic, IAppDiscussToolbarCtrlLogic>);
}

}  // namespace kw::chatframe
