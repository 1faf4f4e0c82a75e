/*
 * Handles the quick bar, message flags, name clicks and security tip of a discussion's message
 * area. Each request is either answered here or passed to the host's logic through CallInner, and
 * the conditions in each method decide which. The window's discussion id is looked up afresh
 * whenever it is needed, so no copy of it is kept in the object.
 */
#include "ChatFrame/Discuss/AppDiscussChatMsgLogic.h"

#include <string>

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "ChatFrame/Discuss/DiscussMembers.h"
#include "ChatFrame/Discuss/SecurityTips.h"
#include "ChatFrame/Group/Advisor/GroupMemberMenu.h"
#include "ChatFrame/Group/MsgCtrl/AppGroupChatMsgLogic.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/ChatSessionCalls.h"

TESSEL_OBJECT_ENTRY(CLSID_AppDiscussChatMsgLogic, CAppDiscussChatMsgLogic);

namespace {

// Compares the whole text exactly, including upper and lower case.
bool Equals(BSTR text, std::u16string_view wanted) { return kw::BstrView(text) == wanted; }

}  // namespace

CAppDiscussChatMsgLogic::CAppDiscussChatMsgLogic() : CVuDelegatingBase(IAppDiscussChatMsgLogic::iid) {}

HRESULT CAppDiscussChatMsgLogic::InitQuickbar() {
  kw::ComPtr<IUnknown> view;
  kw::ComPtr<IAppChatMsgCtrl> ctrl;
  if (SUCCEEDED(GetChatView(view.put())) && view) ctrl = view.query<IAppChatMsgCtrl>();
  if (!ctrl) return E_FAIL;
  const CKwStringW duml = PathKeyPlatformDuml() + u"ChatFrame\\Quickbar.xml|Quickbar_Discuss";
  // The discussion markup goes in before the quick bar's element is fetched, and the new quick-bar
  // logic is then initialised with that element and its chat frame type.
  ctrl->SetQuickbarDuml(CKwBSTR(duml));
  kw::ComPtr<IUnknown> element;
  kw::ComPtr<IUnknown> type;
  ctrl->GetQuickbarElement(element.put());
  ctrl->GetQuickbarChatFrameType(type.put());
  kw::ComPtr<IAppDiscussQuickbarLogic> quickbar;
  if (CreatePlatformObject(IAppDiscussQuickbarLogic::iid, IAppDiscussQuickbarLogic::iid, quickbar.put_void()) &&
      quickbar)
    quickbar->Init(element.get(), type.get());
  // If the logic could not be created, null is passed here and the method still returns 0.
  SetQuickbarLogic(quickbar.get());
  return 0;
}

// For the route "discuss", bMsgBehavior_PlaySound gives 0 and another flag gives 1; on a different
// route even the sound flag gives 1. The host is asked only about bMsgBehavior_Dispose for this
// window's own discussion. Answers made here return S_FALSE.
HRESULT CAppDiscussChatMsgLogic::GetMsgBehavior(BSTR routeName, BSTR subtype, BSTR key, BSTR flagName,
                                                BOOL* decided, IKwData* routeData) {
  if (!decided) return E_POINTER;
  const bool discuss = Equals(routeName, u"discuss");
  // A discussion message rings no sound of its own; every other flag is decided here.
  *decided = discuss && Equals(flagName, u"bMsgBehavior_PlaySound") ? 0 : 1;
  if (discuss && Equals(flagName, u"bMsgBehavior_Dispose")) {
    // The key is text, so the id is converted before comparing: id 12345 matches the key "12345"
    // but not "012345".
    const CKwStringW ownId = Util::Convert::DWordToStr(GetChatFrameDiscussId(Identity()));
    if (kw::BstrView(key) == std::u16string_view(ownId.GetString()))
      return CallInner(&IAppChatMsgLogic::GetMsgBehavior, routeName, subtype, key, flagName, decided, routeData);
  }
  return S_FALSE;
}

HRESULT CAppDiscussChatMsgLogic::OnClickLink(IKwData* link) {
  if (!link) return E_INVALIDARG;
  DWORD msg = 0;
  GUID linkId = GUID_NULL;
  link->GetDWord(LinkClickData::dwMsg, &msg);
  link->GetGuid(LinkClickData::guidLink, &linkId);
  // Both the link id and the message must match for a member-name click. Every other click goes to
  // the host unchanged.
  if (linkId != LinkClickData::kLinkMemberName || msg != LinkClickData::kMsgMemberName)
    return CallInner(&IAppChatMsgLogic::OnClickLink, link);

  kw::ComPtr<IKwData> item;
  // From here on the click counts as handled: a missing item or an invalid key ends with 0 and is
  // not passed to the host.
  if (FAILED(link->GetInterface(LinkClickData::pIDataInfo, IKwData::iid, item.put_void())) || !item) return 0;
  const std::u16string key = Util::Data::GetKwDataStr(item.get(), u"key");
  // A result of 0 from CheckUinValid is the one that lets the key through.
  if (Util::Misc::CheckUinValid(key.c_str()) != 0) return 0;
  const DWORD discussId = GetChatFrameDiscussId(Identity());
  const DWORD memberUin = Util::Convert::StrToDWord(key);
  // The member menu is about a member of this discussion; anyone else opens nothing.
  if (IsDiscussMember(discussId, memberUin)) ShowDiscussMemberMenu(discussId, memberUin);
  return 0;
}

HRESULT CAppDiscussChatMsgLogic::GetSecurityTips(BSTR* text) {
  // The first argument picks the tip's kind, the last is the name its log lines appear under.
  return ReadSecurityTips(u"Discuss", text, u"CAppDiscussChatMsgLogic::GetSecurityTips");
}
