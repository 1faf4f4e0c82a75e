#include "ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelCtrl.h"

#include "Frame/CollectExtensions.h"
#include "Frame/KwDataFlags.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/plinth/KwString.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupChatFramePanelCtrl, CAppGroupChatFramePanelCtrl);

namespace {

using kw::ComPtr;

// The window was activated or deactivated ({"bActivate": a BOOL, DWORD or INT}).
constexpr DWORD kEventActivate = 0x89;

// Fixed source positions of this file's perf records: the module's path text and line that the
// records carry whatever line the call sits at here. Not __FILE__/__LINE__: readers of the records
// match on these.
constexpr LPCWSTR kPerfSource = u"App/Tessel/ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelCtrl";
constexpr int kPerfLineFocusCall = 48;

std::vector<ComPtr<IChatFrameExt>> CollectChatFrameExtExtensions(IUnknown* filter) {
  return CollectExtensions<IChatFrameExt>(IChatFrameExt::iid, filter);
}

}  // namespace

CAppGroupChatFramePanelCtrl::CAppGroupChatFramePanelCtrl() : CVuDelegatingBase(IAppChatFramePanelCtrl::iid) {}

HRESULT CAppGroupChatFramePanelCtrl::GetDumlResource(BSTR* out) {
  if (!out) return E_INVALIDARG;
  const CKwStringW path = PathKeyPlatformDuml() + u"ChatFrame\\NewChatFrame.xml|GroupChatFramePanelCtrl";
  *out = CKwBSTR(path).Detach();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CAppGroupChatFramePanelCtrl::HandleEvent(DWORD eventId, IKwData* data) {
  if (eventId != kEventActivate) {
    return ForwardVia<IAppChatFrameEventHandler, 7>(
        [&](IAppChatFrameEventHandler* inner) { return inner->HandleEvent(eventId, data); });
  }
  DWORD activate = 1;
  ReadKwFlag(data, u"bActivate", &activate);
  if (activate == 0) return S_OK;
  // An extension may close the window; the control stays until every extension was told.
  ComPtr<IUnknown> keep(Identity());
  const DWORD groupUin = GetGroupUin();
  CallExtensions(kPerfSource, kPerfLineFocusCall, u"CAppGroupChatFramePanelCtrl::HandleEvent", u"OnEvent(GetId(), ChatFrame::CF_GetFocus, 0)",
                 CollectChatFrameExtExtensions, nullptr,
                 [&](IChatFrameExt* extension) { extension->OnEvent(groupUin, ChatFrame::CF_GetFocus, nullptr); });
  return S_OK;
}

DWORD CAppGroupChatFramePanelCtrl::GetGroupUin() {
  ComPtr<IUnknown> logic;
  if (FAILED(GetLogic(logic.put())) || !logic) return 0;
  auto frameLogic = logic.query<IAppChatFrameLogic>();
  ComPtr<IUnknown> type;
  if (!frameLogic || FAILED(frameLogic->GetChatFrameType(type.put())) || !type) return 0;
  auto groupType = type.query<IRbGroupChatFrameType>();
  DWORD uin = 0;
  if (!groupType || FAILED(groupType->GetUin(&uin))) return 0;
  return uin;
}
